#include <juce_gui_basics/juce_gui_basics.h>

#include "service/ProductInfo.h"

/** The program's application object. Only the bare shell exists so far: it starts, shows nothing
    and quits when asked. */
class ZentrovaApplication final : public juce::JUCEApplication
{
public:
    const juce::String getApplicationName() override { return ProductInfo::getProductName(); }
    const juce::String getApplicationVersion() override { return ProductInfo::getVersion(); }
    bool moreThanOneInstanceAllowed() override { return false; }

    void initialise (const juce::String&) override {}
    void shutdown() override {}
    void systemRequestedQuit() override { quit(); }
};

START_JUCE_APPLICATION (ZentrovaApplication)
