/*
 * Parses JSON in one recursive-descent pass over the text's UTF-8 bytes into the framework's var
 * tree. parse hands the text to a Parser, whose parseTop accepts only an object or array at the
 * top. parseAny dispatches on the first byte of each value and passes the depth down, so maxDepth
 * bounds the recursion. Any syntax error throws a Failure with a fixed message, which only parse
 * catches and returns as a failed Result.
 */
#include "service/JsonReader.h"

#include <charconv>
#include <limits>
#include <string_view>

namespace
{
constexpr juce::int64 decimalBase = 10;
constexpr int hexDigitsPerEscape = 4;
constexpr juce::juce_wchar replacementCharacter = 0xfffd;
constexpr juce::juce_wchar highSurrogateFirst = 0xd800;
constexpr juce::juce_wchar lowSurrogateFirst = 0xdc00;
constexpr juce::juce_wchar lowSurrogateEnd = 0xe000;
constexpr juce::juce_wchar surrogateBits = 10;
constexpr juce::juce_wchar supplementaryFirst = 0x10000;

// Holds only a pointer to a string literal, which stays valid after the stack unwinds to parse.
struct Failure
{
    const char* message;
};

bool isBlank (char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

bool isDigit (char c)
{
    return c >= '0' && c <= '9';
}

/** One pass over the UTF-8 bytes of the text. Errors leave by a Failure thrown inside the reader
    only and turned into a failed Result at its edge. */
class Parser
{
public:
    explicit Parser (std::string_view t) : text (t) {}

    // The top container counts as depth 1.
    juce::var parseTop()
    {
        skipBlanks();

        if (matchIf ('{'))
            return parseObject (1);

        if (matchIf ('['))
            return parseArray (1);

        if (! atEnd())
            throw Failure { "Expected '{' or '['" };

        return {};
    }

private:
    bool atEnd() const { return position >= text.size(); }
    char peek() const { return atEnd() ? '\0' : text[position]; }
    char read() { return atEnd() ? '\0' : text[position++]; }

    // The atEnd test keeps matchIf('\0') from matching past the end, where peek also returns '\0'.
    bool matchIf (char c)
    {
        if (peek() != c || atEnd())
            return false;

        ++position;
        return true;
    }

    void skipBlanks()
    {
        while (! atEnd() && isBlank (text[position]))
            ++position;
    }

    juce::var parseAny (int depth)
    {
        if (depth > JsonReader::maxDepth)
            throw Failure { "Nested too deeply" };

        skipBlanks();

        switch (read())
        {
            case '{': return parseObject (depth);
            case '[': return parseArray (depth);
            case '"': return parseString ('"');
            case '\'': return parseString ('\'');
            // Blanks between the minus sign and the digits are skipped, so "- 5" reads as -5; the
            // sign is applied after the digits are read.
            case '-':
                skipBlanks();
                return parseNumber (true);
            case 't': return matchWord ("rue") ? juce::var (true) : throw Failure { "Syntax error" };
            case 'f': return matchWord ("alse") ? juce::var (false) : throw Failure { "Syntax error" };
            case 'n': return matchWord ("ull") ? juce::var() : throw Failure { "Syntax error" };
            default: break;
        }

        --position;

        if (isDigit (peek()))
            return parseNumber (false);

        throw Failure { "Syntax error" };
    }

    bool matchWord (std::string_view rest)
    {
        if (text.substr (position, rest.size()) != rest)
            return false;

        position += rest.size();
        return true;
    }

    juce::var parseObject (int depth)
    {
        // The var takes ownership of the object at once, so the object is released if a Failure is
        // thrown while members are read.
        auto* object = new juce::DynamicObject();
        juce::var result (object);

        for (;;)
        {
            skipBlanks();
            const auto c = read();

            // A '}' right after '{' or after a ',' closes the object, so a trailing comma is
            // accepted.
            if (c == '}')
                break;

            if (c != '"')
                throw Failure { c == '\0' ? "Unexpected EOF in object declaration" : "Expected a property name in double-quotes" };

            // The framework's names are never empty: an empty one is refused before it becomes one.
            const auto nameText = parseString ('"');

            if (nameText.isEmpty())
                throw Failure { "Invalid property name" };

            const juce::Identifier name (nameText);

            skipBlanks();

            if (read() != ':')
                throw Failure { "Expected ':'" };

            // setProperty replaces an earlier value, so when a name repeats, the last value wins.
            object->setProperty (name, parseAny (depth + 1));
            skipBlanks();

            if (matchIf (','))
                continue;

            if (matchIf ('}'))
                break;

            throw Failure { "Expected ',' or '}'" };
        }

        return result;
    }

    juce::var parseArray (int depth)
    {
        juce::var result (juce::Array<juce::var>{});
        auto* elements = result.getArray();

        for (;;)
        {
            skipBlanks();

            // Checked before atEnd, so "[]" and a trailing comma before ']' are accepted.
            if (matchIf (']'))
                break;

            if (atEnd())
                throw Failure { "Unexpected EOF in array declaration" };

            elements->add (parseAny (depth + 1));
            skipBlanks();

            if (matchIf (','))
                continue;

            if (matchIf (']'))
                break;

            throw Failure { "Expected ',' or ']'" };
        }

        return result;
    }

    juce::String parseString (char quote)
    {
        juce::MemoryOutputStream buffer;

        for (;;)
        {
            if (atEnd())
                throw Failure { "Unexpected EOF in string constant" };

            const auto c = read();

            if (c == quote)
                break;

            if (c == '\0')
                throw Failure { "Unexpected EOF in string constant" };

            if (c == '\\')
                appendEscape (buffer);
            else
                buffer.writeByte (c);
        }

        // Bytes are collected raw and made into a String as UTF-8 only at the end, so multi-byte
        // characters pass through whole.
        return buffer.toUTF8();
    }

    void appendEscape (juce::MemoryOutputStream& buffer)
    {
        const auto c = read();
        juce::juce_wchar character = (unsigned char) c;

        switch (c)
        {
            case 'a': character = '\a'; break;
            case 'b': character = '\b'; break;
            case 'f': character = '\f'; break;
            case 'n': character = '\n'; break;
            case 'r': character = '\r'; break;
            case 't': character = '\t'; break;
            case 'u': character = readUnicodeEscape(); break;
            case '\0': throw Failure { "Unexpected EOF in string constant" };
            default:
                // Any other escaped byte stands for itself, as in the framework's reader; a lead
                // byte of a multi-byte character is copied with the bytes that follow it.
                buffer.writeByte (c);
                return;
        }

        if (character == 0)
            throw Failure { "Unexpected EOF in string constant" };

        buffer.appendUTF8Char (character);
    }

    juce::juce_wchar readHexQuad()
    {
        juce::juce_wchar value = 0;

        for (int i = 0; i < hexDigitsPerEscape; ++i)
        {
            // At the end of the text read() gives '\0', which is not a hex digit, so a short
            // escape fails here.
            const auto digit = juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) (unsigned char) read());

            if (digit < 0)
                throw Failure { "Syntax error in unicode escape sequence" };

            value = (value << 4) | (juce::juce_wchar) digit;
        }

        return value;
    }

    juce::juce_wchar readUnicodeEscape()
    {
        const auto first = readHexQuad();

        if (first < highSurrogateFirst || first >= lowSurrogateEnd)
            return first;

        if (first >= lowSurrogateFirst || text.substr (position, 2) != "\\u")
            return replacementCharacter;

        const auto resume = position;
        position += 2;
        const auto second = readHexQuad();

        if (second < lowSurrogateFirst || second >= lowSurrogateEnd)
        {
            // The position goes back, so the second escape is read again as a character of its
            // own.
            position = resume;
            return replacementCharacter;
        }

        return supplementaryFirst + ((first - highSurrogateFirst) << surrogateBits) + (second - lowSurrogateFirst);
    }

    juce::var parseNumber (bool negative)
    {
        const auto start = position;

        while (isDigit (peek()))
            ++position;

        const auto integerEnd = position;

        if (integerEnd == start)
            throw Failure { "Syntax error in number" };

        if (peek() == '.' || peek() == 'e' || peek() == 'E')
            return parseDouble (start, negative);

        const auto next = peek();

        // An integer must be followed by the end, a blank, ',', '}' or ']', so "12a" fails.
        if (! (atEnd() || isBlank (next) || next == ',' || next == '}' || next == ']'))
            throw Failure { "Syntax error in number" };

        return integerValue (text.substr (start, integerEnd - start), negative);
    }

    static juce::var integerValue (std::string_view digits, bool negative)
    {
        constexpr auto largest = std::numeric_limits<juce::int64>::max();
        constexpr juce::int64 intLimit = (juce::int64) std::numeric_limits<int>::max() + 1;
        juce::int64 magnitude = 0;

        for (const auto digit : digits)
        {
            const auto value = (juce::int64) (digit - '0');

            // Stops before magnitude * 10 + value would pass the int64 maximum. For
            // 9223372036854775808 the magnitude 922337203685477580 exceeds (max - 8) / 10 =
            // 922337203685477579, so the digits are read as a double.
            if (magnitude > (largest - value) / decimalBase)
                return doubleValue (digits, negative);

            magnitude = magnitude * decimalBase + value;
        }

        const auto signedValue = negative ? -magnitude : magnitude;
        // Below 2^31 the value fits an int whatever its sign; -2147483648 has a magnitude of 2^31
        // and so becomes an int64.
        return magnitude < intLimit ? juce::var ((int) signedValue) : juce::var (signedValue);
    }

    juce::var parseDouble (size_t start, bool negative)
    {
        if (matchIf ('.'))
            while (isDigit (peek()))
                ++position;

        if (peek() == 'e' || peek() == 'E')
        {
            ++position;

            if (peek() == '+' || peek() == '-')
                ++position;

            while (isDigit (peek()))
                ++position;
        }

        return doubleValue (text.substr (start, position - start), negative);
    }

    static juce::var doubleValue (std::string_view number, bool negative)
    {
        double value = 0.0;
        const auto [end, error] = std::from_chars (number.data(), number.data() + number.size(), value);

        // On out of range, from_chars leaves value unchanged, so it is set here: 1e-400 gives 0
        // and 1e400 gives infinity.
        if (error == std::errc::result_out_of_range)
            value = isNegativeExponent (number) ? 0.0 : std::numeric_limits<double>::infinity();
        else if (error != std::errc() || end != number.data() + number.size())
            throw Failure { "Syntax error in number" };

        // The sign was never part of the scanned text, so it is applied here.
        return negative ? -value : value;
    }

    static bool isNegativeExponent (std::string_view number)
    {
        const auto exponent = number.find_first_of ("eE");
        return exponent != std::string_view::npos && exponent + 1 < number.size() && number[exponent + 1] == '-';
    }

    std::string_view text;
    size_t position = 0;
};
}

// toRawUTF8 gives NUL-terminated text, so the string_view stops at the first NUL byte.
juce::Result JsonReader::parse (const juce::String& text, juce::var& result)
{
    const auto* utf8 = text.toRawUTF8();

    try
    {
        result = Parser (std::string_view (utf8)).parseTop();
    }
    catch (const Failure& failure)
    {
        // Only Failure is caught here. result is assigned only after a full parse, so after a
        // failure it keeps its old value.
        return juce::Result::fail (failure.message);
    }

    return juce::Result::ok();
}
