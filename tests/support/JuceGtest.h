#pragma once

#include <juce_core/juce_core.h>

#include <ostream>

// Lets tests compare texts with string literals in either order and print JUCE values on failure.
namespace juce
{
inline bool operator== (const char* a, const String& b) { return b == a; }
inline bool operator!= (const char* a, const String& b) { return b != a; }

inline void PrintTo (const String& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo (const var& v, std::ostream* os) { *os << JSON::toString (v, true).toStdString(); }
inline void PrintTo (const File& f, std::ostream* os) { *os << f.getFullPathName().toStdString(); }
}
