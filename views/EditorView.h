#pragma once

#include "catalogue/Plugin.h"
#include "ui/FlatTextButton.h"
#include "views/GLSLTokeniser.h"
#include "views/ShaderErrorChecker.h"

#include <juce_gui_extra/juce_gui_extra.h>

#include <memory>

class ApplicationManager;
class OrderManager;
class PluginManager;

/** The page "editor" for advanced users: a code editor on the shader text that the host-side
    ZentroEditor plug-in reads, saved on the Save button or Ctrl+S, with every saved text compiled
    in a hidden OpenGL context and the compiler's errors shown under the editor. While shown on a
    generation-7 host it makes sure the plug-in is installed, or starts its purchase. Observes the
    managers it is given and owns none of them. Main thread only. */
class EditorView : public juce::Component,
                   public Plugin::Listener
{
public:
    static constexpr const char* editorPluginName = "ZentroEditor";
    static constexpr const char* shaderFileName = "zentroeditor.vs";
    static constexpr const char* installErrorTitle = "Failed to install required plugin";
    static constexpr const char* pluginMissingText = "Failed to find the ZentroEditor plugin.";
    static constexpr const char* noBundleText = "The ZentroEditor plugin has no version for this host.";
    static constexpr const char* writeFailedText = "Failed to write file.";
    static constexpr const char* saveErrorTitle = "Failed to save shader";
    static constexpr const char* whatsThisPath = "/advanced-features";

    static constexpr int scrollBarThickness = 10;
    static constexpr float errorFontHeight = 14.0f;
    static constexpr float errorFontKerning = 0.03f;
    static constexpr int whatsThisFontHeight = 16;

    EditorView (PluginManager& plugins, OrderManager& orders, ApplicationManager& applications);
    ~EditorView() override;

    /** The shader file in the data folder that the plug-in reads. */
    static juce::File getShaderFile();

    /** Reads the shader file into the document, or the default text when it is missing or empty.
        Both do nothing before the view was first shown, save then failing. */
    void load();
    /** Hands the text to the checker and replaces the shader file with it. */
    juce::Result save();
    /** Installs the plug-in for the active host when it is owned, else starts its purchase. */
    void ensureEditorPlugin();

    /** The text shown when the shader file is missing or empty. */
    static juce::String getDefaultText();

    void visibilityChanged() override;
    void paint (juce::Graphics&) override {}
    bool keyPressed (const juce::KeyPress& key) override;
    void resized() override;

    void pluginChanged (Plugin*) override {}
    void installFinished (Plugin* plugin, Bundle* bundle, juce::String message) override;

    /** Children for tests and the gallery; empty until the view is first shown. */
    juce::CodeEditorComponent* getCodeEditor() const { return codeEditor.get(); }
    juce::CodeDocument* getDocument() const { return document.get(); }
    juce::TextButton* getSaveButton() const { return saveButton.get(); }
    FlatTextButton* getWhatsThisButton() const { return whatsThisButton.get(); }
    juce::TextEditor* getErrorEditor() const { return errorEditor.get(); }
    ShaderErrorChecker* getErrorChecker() const { return errorChecker.get(); }

private:
    void build();
    void buildCodeEditor();
    void buildErrorEditor();
    void saveAndReport();
    void onCompileResult (juce::Result result);
    void showInstallError (juce::Result result);
    bool isHostSupported() const;
    void holdEditorPlugin (const std::shared_ptr<Plugin>& plugin);
    void releaseEditorPlugin();

    PluginManager& plugins;
    OrderManager& orders;
    ApplicationManager& applications;

    bool built = false;
    std::unique_ptr<GLSLTokeniser> tokeniser;
    std::unique_ptr<juce::CodeEditorComponent> codeEditor;
    std::unique_ptr<juce::CodeDocument> document;
    std::unique_ptr<juce::TextButton> saveButton;
    std::unique_ptr<FlatTextButton> whatsThisButton;
    std::unique_ptr<juce::TextEditor> errorEditor;
    std::unique_ptr<ShaderErrorChecker> errorChecker;
    std::shared_ptr<Plugin> editorPlugin;

    JUCE_DECLARE_NON_COPYABLE (EditorView)
};
