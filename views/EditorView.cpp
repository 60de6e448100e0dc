#include "views/EditorView.h"

#include "BinaryData.h"
#include "catalogue/ApplicationManager.h"
#include "catalogue/OrderManager.h"
#include "catalogue/PluginManager.h"
#include "platform/Utf8Text.h"
#include "service/AppDataFolder.h"
#include "service/FileReplacement.h"
#include "ui/Fonts.h"
#include "ui/Prompter.h"
#include "views/AccountPage.h"

namespace
{
// New lines typed into the editor end like the default text's lines; lines read from the file keep
// their own ends, so a save gives the plug-in back exactly what it had plus the user's edits.
constexpr const char* newLineCharacters = "\n";

constexpr juce::uint32 errorTextColour = 0xffff0000;
constexpr const char* saveShortcut = "cmd + s";
constexpr const char* supportedGeneration = "7";

constexpr int editorBottomGap = 110;
constexpr int saveRightGap = 126;
constexpr int saveBottomGap = 75;
constexpr int saveWidth = 80;
constexpr int saveHeight = 40;
constexpr int whatsThisX = 46;
constexpr int whatsThisBottomGap = 66;
constexpr int whatsThisWidth = 100;
constexpr int whatsThisHeight = 22;
constexpr int errorX = 10;
constexpr int errorBottomGap = 100;
constexpr int errorWidthGap = 300;
constexpr int errorHeight = 90;
constexpr int checkerSize = 2;
}

EditorView::EditorView (PluginManager& pluginManager, OrderManager& orderManager, ApplicationManager& applicationManager)
    : plugins (pluginManager), orders (orderManager), applications (applicationManager)
{
}

EditorView::~EditorView()
{
    releaseEditorPlugin();

    // The editor draws from the document with the tokeniser: it goes first.
    if (codeEditor != nullptr)
        removeChildComponent (codeEditor.get());

    codeEditor.reset();
}

juce::File EditorView::getShaderFile()
{
    return getAppDataFolder().getChildFile (shaderFileName);
}

juce::String EditorView::getDefaultText()
{
    return juce::String::fromUTF8 (BinaryData::DefaultShader_frag, BinaryData::DefaultShader_fragSize);
}

void EditorView::build()
{
    if (built)
        return;

    buildCodeEditor();
    buildErrorEditor();

    whatsThisButton = std::make_unique<FlatTextButton> (juce::String(), "What's this?", whatsThisFontHeight);
    whatsThisButton->onClick = [] { accountpage::openStorePage (whatsThisPath); };
    addAndMakeVisible (*whatsThisButton);

    saveButton = std::make_unique<juce::TextButton> ("Save");
    saveButton->onClick = [this] { saveAndReport(); };
    addAndMakeVisible (*saveButton);

    load();
    built = true;
    resized();
}

void EditorView::buildCodeEditor()
{
    tokeniser = std::make_unique<GLSLTokeniser>();
    document = std::make_unique<juce::CodeDocument>();
    document->setNewLineCharacters (newLineCharacters);
    codeEditor = std::make_unique<juce::CodeEditorComponent> (*document, tokeniser.get());
    codeEditor->setScrollbarThickness (scrollBarThickness);
    addAndMakeVisible (*codeEditor);
}

void EditorView::buildErrorEditor()
{
    errorEditor = std::make_unique<juce::TextEditor>();
    errorEditor->setColour (juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
    errorEditor->setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    errorEditor->setColour (juce::TextEditor::textColourId, juce::Colour (errorTextColour));
    errorEditor->setReadOnly (true);
    errorEditor->setMultiLine (true, true);
    errorEditor->applyFontToAllText (Fonts::regular (errorFontHeight, errorFontKerning));
    addChildComponent (*errorEditor);
}

void EditorView::visibilityChanged()
{
    if (! isVisible())
    {
        if (errorChecker != nullptr)
        {
            // Deleted while still a child, so that its context is detached while the window is
            // still reachable: a context that loses its window first stays registered with it for
            // repaints and is called after it is gone.
            errorChecker.reset();
            resized();
        }

        return;
    }

    build();

    if (errorChecker == nullptr)
    {
        errorChecker = std::make_unique<ShaderErrorChecker>();
        errorChecker->onResult = [this] (juce::Result result) { onCompileResult (result); };
        addAndMakeVisible (*errorChecker);
        resized();
    }

    const auto enabled = isHostSupported();
    saveButton->setEnabled (enabled);
    codeEditor->setEnabled (enabled);

    if (enabled)
        ensureEditorPlugin();
}

bool EditorView::isHostSupported() const
{
    const auto host = applications.getActiveApplication();
    return host != nullptr && host->getDeploymentTarget().contains (supportedGeneration);
}

void EditorView::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();

    if (codeEditor != nullptr)
        codeEditor->setBounds (0, 0, w, h - editorBottomGap);

    if (saveButton != nullptr)
        saveButton->setBounds (w - saveRightGap, h - saveBottomGap, saveWidth, saveHeight);

    if (whatsThisButton != nullptr)
        whatsThisButton->setBounds (whatsThisX, h - whatsThisBottomGap, whatsThisWidth, whatsThisHeight);

    if (errorEditor != nullptr)
        errorEditor->setBounds (errorX, h - errorBottomGap, w - errorWidthGap, errorHeight);

    if (errorChecker != nullptr)
        errorChecker->setBounds (0, h - checkerSize, checkerSize, checkerSize);
}

bool EditorView::keyPressed (const juce::KeyPress& key)
{
    if (key != juce::KeyPress::createFromDescription (saveShortcut))
        return false;

    saveAndReport();
    return true;
}

void EditorView::load()
{
    if (document == nullptr)
        return;

    const auto text = Utf8Text::readFile (getShaderFile());
    document->replaceAllContent (text.isEmpty() ? getDefaultText() : text);
    // Cleared after the replacement, so that an undo never steps back past the loaded text.
    document->clearUndoHistory();
    document->setSavePoint();
}

juce::Result EditorView::save()
{
    // Before the first display there is no document, and the file must not be emptied.
    if (document == nullptr)
        return juce::Result::fail (writeFailedText);

    const auto text = document->getAllContent();

    if (errorChecker != nullptr)
        errorChecker->setCode (text);

    // A new file beside the old one, renamed over it: the plug-in reads either the old text or the
    // new one, never a cut-off one, and a failed write leaves the old file as it was.
    const auto bytes = text.toUTF8();

    if (! FileReplacement::replace (getShaderFile(), bytes.getAddress(), bytes.sizeInBytes() - 1))
        return juce::Result::fail (writeFailedText);

    return juce::Result::ok();
}

void EditorView::saveAndReport()
{
    const auto result = save();

    if (result.failed())
        Prompter::get().warn (saveErrorTitle, result.getErrorMessage());
}

void EditorView::ensureEditorPlugin()
{
    // An install of it already running ends in installFinished; starting another would only be refused.
    if (editorPlugin != nullptr && editorPlugin->isInstalling())
        return;

    const auto plugin = plugins.findPluginByName (editorPluginName);

    if (plugin == nullptr)
    {
        showInstallError (juce::Result::fail (pluginMissingText));
        return;
    }

    if (plugin->isInstalled())
        return;

    if (! plugin->isOwned())
    {
        holdEditorPlugin (plugin);
        orders.createOrder (plugin);
        return;
    }

    const auto host = applications.getActiveApplication();
    const auto target = host != nullptr ? host->getDeploymentTarget() : juce::String();
    const auto bundle = plugin->getBestBundle (target, host != nullptr ? host->getVersion() : Version());

    if (bundle == nullptr)
    {
        showInstallError (juce::Result::fail (noBundleText));
        return;
    }

    holdEditorPlugin (plugin);
    plugin->install (bundle);
}

void EditorView::holdEditorPlugin (const std::shared_ptr<Plugin>& plugin)
{
    if (editorPlugin != plugin)
        releaseEditorPlugin();

    editorPlugin = plugin;
    editorPlugin->addListener (this);
}

void EditorView::releaseEditorPlugin()
{
    if (editorPlugin != nullptr)
        editorPlugin->removeListener (this);

    editorPlugin.reset();
}

void EditorView::installFinished (Plugin* plugin, Bundle*, juce::String message)
{
    if (editorPlugin == nullptr || plugin != editorPlugin.get())
        return;

    releaseEditorPlugin();

    if (message.isNotEmpty())
        showInstallError (juce::Result::fail (message));
}

void EditorView::onCompileResult (juce::Result result)
{
    errorEditor->setVisible (result.failed());

    if (result.failed())
    {
        whatsThisButton->setVisible (false);
        errorEditor->setText (result.getErrorMessage(), true);
    }
}

void EditorView::showInstallError (juce::Result result)
{
    Prompter::get().warn (installErrorTitle, result.getErrorMessage());
}
