/*
 * Tests EditorView against a FakeServer that stands in for the store API and web site, with a fake
 * prompter and system browser catching the boxes shown and the pages opened. Each test starts from
 * openScene, which clears install state and shader files and builds a fresh catalogue, order
 * manager, application manager and a hidden view in a desktop window; closeScene destroys them
 * view first. show() makes the view visible and wraps its error checker's onResult so that results
 * counts every compile outcome, which lets saveAndWaitForCompile wait for the outcome of its own
 * save. useHost and addEditorPlugin set up the host and the editor plug-in that decide whether the
 * editor is enabled and which install or order step it starts.
 */
#include "catalogue/ApplicationManager.h"
#include "catalogue/OrderManager.h"
#include "catalogue/PluginManager.h"
#include "service/AccessToken.h"
#include "service/FileReplacement.h"
#include "service/ServiceConfig.h"
#include "tests/catalogue/InstallTestSupport.h"
#include "tests/support/FakePrompter.h"
#include "tests/support/FakeServer.h"
#include "tests/support/FakeSystemBrowser.h"
#include "tests/support/ReplyGate.h"
#include "tests/support/TestEnvironment.h"
#include "tests/ui/UiTestSupport.h"
#include "views/EditorView.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

using zentrova::test::FakeReply;
using zentrova::test::FakeServer;
using zentrova::test::waitUntil;

namespace
{
using Form = std::vector<std::pair<std::string, std::string>>;

// Set through AccessToken; requests that need a login are expected to carry "Bearer tok-editor".
constexpr const char* token = "tok-editor";
// Bundle scopes: target7 suits a generation 7 host, target6 a generation 6 one, as the case table
// uses them.
constexpr const char* target7 = "resolume7_win64";
constexpr const char* target6 = "resolume6_win64";
// The editor plug-in's catalogue id, which is also the last part of its bundle URL and the
// asset_id of its order.
constexpr const char* editorId = "301";
constexpr int viewWidth = 900;
constexpr int viewHeight = 600;

// The vec4 call lacks its closing parenthesis and semicolon, so compiling this text yields an
// error log.
constexpr const char* brokenShader = "#version 410 core\nout vec4 fragColor;\nvoid main()\n{\n    fragColor = vec4 (1.0\n}\n";

/** The file's bytes, unconverted. */
std::string rawBytes (const juce::File& file)
{
    // Reads the file with no text conversion, so line ends and encodings can be compared byte for
    // byte.
    juce::MemoryBlock data;
    file.loadFileAsData (data);
    return std::string (static_cast<const char*> (data.getData()), data.getSize());
}

/** Every compile outcome the view is told, counted, so that a test waits for the next one. */
struct ResultCounter
{
    // Each outcome adds one entry to errors, so the latest one is at count - 1 and an empty entry
    // means no error.
    int count = 0;
    juce::StringArray errors;
};

class EditorViewTest : public zentrova::test::LookAndFeelTest
{
protected:
    void SetUp() override
    {
        LookAndFeelTest::SetUp();
        zentrova::test::ignoreXErrors();
        // Both the API and the web URL point at the fake server; the what's-this test expects its
        // page there, and reloadFromEnvironment makes the new values take effect.
        setenv ("ZENTROVA_API_URL", server.url().c_str(), 1);
        setenv ("ZENTROVA_WEB_URL", server.url().c_str(), 1);
        ServiceConfig::reloadFromEnvironment();
        AccessToken::set (token);
        openScene();
    }

    void TearDown() override
    {
        closeScene();
        AccessToken::set ({});
        LookAndFeelTest::TearDown();
    }

    /** A fresh program state: no host, no shader file, an empty catalogue, no order, and the view
        in a window on the desktop, not yet shown. */
    void openScene()
    {
        // Clearing first keeps a host, shader file or temporary file from an earlier test out of
        // this one.
        zentrova::test::clearInstallState();
        removeShaderFiles();
        prompter = std::make_unique<FakePrompter>();
        catalogue = std::make_unique<PluginManager>();
        orders = std::make_unique<OrderManager>();
        applications = std::make_unique<ApplicationManager> (std::make_shared<zentrova::test::FakeProcessFinder>(),
                                                             std::make_shared<zentrova::test::FakeSaveDialog>(),
                                                             std::make_shared<zentrova::test::FakeRevealer>());
        window = std::make_unique<juce::Component>();
        window->setSize (viewWidth, viewHeight);
        // The view takes references to the catalogue, orders and applications, so they are built
        // before it and destroyed after it.
        view = std::make_unique<EditorView> (*catalogue, *orders, *applications);
        view->setBounds (window->getLocalBounds());
        // Added hidden: show() makes the view visible, the point at which it creates its checker
        // and looks at the host and plug-in.
        window->addChildComponent (*view);
        window->addToDesktop (0);
        window->setVisible (true);
        // A fresh scene starts counting compile outcomes from zero.
        results = {};
    }

    void closeScene()
    {
        // The view goes first, while the objects it refers to are still alive.
        view.reset();
        window.reset();
        applications.reset();
        orders.reset();
        catalogue.reset();
        prompter.reset();
        removeShaderFiles();
        zentrova::test::clearInstallState();
    }

    static void removeShaderFiles()
    {
        EditorView::getShaderFile().deleteFile();
        // The temporary path is deleted recursively because one test makes it a directory.
        FileReplacement::temporaryFileFor (EditorView::getShaderFile()).deleteRecursively();
    }

    /** Makes a host of this generation active; none for 0. */
    void useHost (int generation)
    {
        // Generation 0 leaves the program without any host.
        if (generation == 0)
            return;

        // Generation 7 uses the folder name without a number, any other appends it, e.g. 6 gives
        // the name followed by " 6".
        const auto folder = generation == 7 ? juce::String ("Resolume Arena") : "Resolume Arena " + juce::String (generation);
        zentrova::test::writeHostConfig (folder, zentrova::test::hostConfigXml (generation));
        applications->scan();
        // After the scan the only host found is the one whose config was just written, so index 0
        // is it.
        applications->setActiveApplication (applications->getApplications()[0]);
    }

    /** The editor plug-in as the catalogue brings it, with one bundle for the scope. */
    std::shared_ptr<Plugin> addEditorPlugin (bool owned, const juce::String& scope = target7)
    {
        auto* bundle = new juce::DynamicObject();
        bundle->setProperty ("version", "1.0");
        bundle->setProperty ("scopes", juce::Array<juce::var> { juce::var (scope) });
        // The bundle downloads from the fake server at "/bundles/301".
        bundle->setProperty ("url", juce::String (server.url()) + "/bundles/" + editorId);

        auto* object = new juce::DynamicObject();
        object->setProperty ("name", EditorView::editorPluginName);
        object->setProperty ("type", "plugin_effect");
        object->setProperty ("bundels", juce::Array<juce::var> { juce::var (bundle) });

        auto plugin = catalogue->getOrCreatePlugin (editorId).first;
        // Fills the catalogue entry from the JSON, then sets ownership, which the JSON does not
        // carry.
        plugin->parse (juce::var (object));
        plugin->setOwned (owned);
        return plugin;
    }

    /** Shows the view and counts the compile outcomes of its new checker. */
    void show()
    {
        view->setVisible (true);
        // The view creates its error checker when shown, so it must exist by now.
        auto* checker = view->getErrorChecker();
        ASSERT_NE (checker, nullptr);
        // The view's own handler is kept by copy and called after counting, so the view still
        // shows each outcome.
        checker->onResult = [this, tell = checker->onResult] (juce::Result result)
        {
            ++results.count;
            results.errors.add (result.getErrorMessage());
            tell (result);
        };
    }

    /** Saves and waits until the checker has told the outcome of the saved text. */
    void saveAndWaitForCompile (const juce::String& text)
    {
        view->getDocument()->replaceAllContent (text);
        // The count is taken before saving, so the wait ends only on an outcome told after this
        // save.
        const auto before = results.count;
        ASSERT_TRUE (view->save().wasOk());
        ASSERT_TRUE (waitUntil ([&] { return results.count > before; }));
    }

    juce::String shownText() const { return view->getDocument()->getAllContent(); }
    bool errorShown() const { return view->getErrorEditor()->isVisible(); }
    bool whatsThisShown() const { return view->getWhatsThisButton()->isVisible(); }

    // Declared first, so it is destroyed after every member that could still send it requests.
    FakeServer server;
    FakeSystemBrowser browser;
    std::unique_ptr<FakePrompter> prompter;
    std::unique_ptr<PluginManager> catalogue;
    std::unique_ptr<OrderManager> orders;
    std::unique_ptr<ApplicationManager> applications;
    std::unique_ptr<juce::Component> window;
    std::unique_ptr<EditorView> view;
    ResultCounter results;
};
}

TEST_F (EditorViewTest, ShowsTheShaderFileOrTheDefaultTextAndSavesTheDocumentsBytes)
{
    struct Case
    {
        const char* name;
        // The file holds exactly these bytes.
        std::optional<std::string> file;  ///< none: no file
        juce::String shown;
    };

    const auto defaultText = EditorView::getDefaultText();
    // A missing or empty file shows the default text; any other bytes are shown as read, Windows
    // line ends kept.
    const Case cases[] = {
        { "missing", std::nullopt, defaultText },
        { "empty", std::string(), defaultText },
        { "own text with Windows line ends", std::string ("void main()\r\n{\r\n}\r\n"), "void main()\r\n{\r\n}\r\n" },
        { "UTF-8", std::string ("// gr\xc3\xbc\xc3\x9f\n"), juce::String (juce::CharPointer_UTF8 ("// gr\xc3\xbc\xc3\x9f\n")) },
        { "not UTF-8", std::string ("// gr\xfc\xdf\xc3\n"), juce::String (juce::CharPointer_UTF8 ("// gr\xc3\xbc\xc3\x9f\xc3\x83\n")) },
    };

    useHost (7);
    show();

    for (const auto& c : cases)
    {
        const auto file = EditorView::getShaderFile();
        file.deleteFile();
        if (c.file.has_value())
            file.replaceWithData (c.file->data(), c.file->size());

        view->load();
        EXPECT_EQ (shownText(), c.shown) << c.name;
        // Loading sets a save point and leaves nothing to undo.
        EXPECT_FALSE (view->getDocument()->hasChangedSinceSavePoint()) << c.name;
        EXPECT_FALSE (view->getDocument()->getUndoManager().canUndo()) << c.name;
    }

    // What the user types gets the document's line end; the lines read keep theirs.
    EditorView::getShaderFile().replaceWithText ("a\r\nb\r\n", false, false, nullptr);
    view->load();
    view->getDocument()->insertText (view->getDocument()->getNumCharacters(), "c\n");
    view->getDocument()->insertText (juce::CodeDocument::Position (*view->getDocument(), 1, 0), juce::String (juce::CharPointer_UTF8 ("\xc3\xa4")));
    view->getDocument()->insertText (juce::CodeDocument::Position (*view->getDocument(), 1, 0), "x");
    view->getDocument()->newTransaction();
    // Command-S is handled and saves; Shift-S is not.
    EXPECT_TRUE (view->keyPressed (juce::KeyPress ('s', juce::ModifierKeys::commandModifier, 0)));
    EXPECT_EQ (rawBytes (EditorView::getShaderFile()), std::string ("a\r\nx\xc3\xa4" "b\r\nc\n"));
    EXPECT_FALSE (view->keyPressed (juce::KeyPress ('s', juce::ModifierKeys::shiftModifier, 0)));

    // The default text is what a first save writes.
    EditorView::getShaderFile().deleteFile();
    view->load();
    view->getSaveButton()->triggerClick();
    // The save button may write later, so the test waits for the file.
    ASSERT_TRUE (waitUntil ([] { return EditorView::getShaderFile().existsAsFile(); }));
    EXPECT_EQ (rawBytes (EditorView::getShaderFile()), defaultText.toStdString());
    // Once the file is replaced, no temporary file is left.
    EXPECT_FALSE (FileReplacement::temporaryFileFor (EditorView::getShaderFile()).exists());
    // The one box is the missing plug-in notice from show(), as the catalogue holds no editor
    // plug-in; saving adds none.
    EXPECT_TRUE (prompter->boxes.size() == 1 && prompter->boxes[0].message == EditorView::pluginMissingText);
}

TEST_F (EditorViewTest, AFailedSaveKeepsThePreviousFileAndTheTextAndTellsTheUser)
{
    const auto file = EditorView::getShaderFile();
    file.replaceWithText ("previous", false, false, nullptr);
    // The new text cannot be written where it would go before it replaces the file.
    ASSERT_TRUE (FileReplacement::temporaryFileFor (file).createDirectory());
    useHost (7);
    // An installed editor plug-in, so showing the view asks for nothing and adds no box.
    addEditorPlugin (true)->getBundles()[0]->setInstallPath (zentrova::test::getTestHome());
    // A save before the view is shown is expected to fail too.
    EXPECT_TRUE (view->save().failed());
    show();

    view->getDocument()->replaceAllContent ("edited");
    const auto result = view->save();
    EXPECT_TRUE (result.failed());
    EXPECT_EQ (result.getErrorMessage(), EditorView::writeFailedText);
    EXPECT_EQ (rawBytes (file), std::string ("previous"));
    EXPECT_EQ (shownText(), "edited");
    // save() only returns the failure; it shows no box.
    EXPECT_TRUE (prompter->boxes.empty());

    // Saving by key shows the failure in one box, and the file and the text stay as they were.
    EXPECT_TRUE (view->keyPressed (juce::KeyPress ('s', juce::ModifierKeys::commandModifier, 0)));
    ASSERT_EQ (prompter->boxes.size(), 1u);
    EXPECT_EQ (prompter->boxes[0].title, EditorView::saveErrorTitle);
    EXPECT_EQ (prompter->boxes[0].message, EditorView::writeFailedText);
    EXPECT_EQ (rawBytes (file), std::string ("previous"));
    EXPECT_EQ (shownText(), "edited");
}

TEST_F (EditorViewTest, CompileOutcomesShowTheLogInRedAndHideWhatsThisForGood)
{
    useHost (7);
    show();
    // A fresh checker's empty text counts as compiled without errors.
    ASSERT_TRUE (waitUntil ([&] { return results.count == 1; }));
    EXPECT_EQ (results.errors[0], "");
    EXPECT_FALSE (errorShown());
    EXPECT_TRUE (whatsThisShown());

    saveAndWaitForCompile (EditorView::getDefaultText());
    EXPECT_EQ (results.errors[1], "");
    EXPECT_FALSE (errorShown());
    EXPECT_TRUE (whatsThisShown());

    saveAndWaitForCompile (brokenShader);
    EXPECT_TRUE (errorShown());
    EXPECT_FALSE (whatsThisShown());
    EXPECT_TRUE (view->getErrorEditor()->getText().contains ("error")) << view->getErrorEditor()->getText();
    EXPECT_EQ (view->getErrorEditor()->getText(), results.errors[2]);
    // The error log is drawn in pure red, and at least 20 pixels near that colour must appear in
    // the error editor's area.
    EXPECT_EQ (view->getErrorEditor()->findColour (juce::TextEditor::textColourId).getARGB(), 0xffff0000u);
    const auto picture = zentrova::test::render (*view);
    zentrova::test::saveToGallery (picture, "editor-compile-error");
    EXPECT_GT (zentrova::test::countPixels (picture, [] (juce::Colour c) { return zentrova::test::isNear (c, juce::Colour (0xffff0000), 2); },
                                            view->getErrorEditor()->getBounds()), 20);

    saveAndWaitForCompile (EditorView::getDefaultText());
    EXPECT_FALSE (errorShown());
    // A clean compile hides the error, but what's-this stays hidden once any error has been shown.
    EXPECT_FALSE (whatsThisShown());

    // Saved text is the driver's to judge, blank or not: only the fresh checker's text goes unasked.
    for (const auto* blank : { "", " \n\t\n" })
    {
        // A clean save first, so the blank text's error is new.
        saveAndWaitForCompile (EditorView::getDefaultText());
        ASSERT_FALSE (errorShown());
        saveAndWaitForCompile (blank);
        EXPECT_NE (results.errors[results.count - 1], "") << juce::String (blank).quoted();
        EXPECT_TRUE (errorShown()) << juce::String (blank).quoted();
        EXPECT_EQ (view->getErrorEditor()->getText(), results.errors[results.count - 1]);
    }

    // Shown again, the new checker's first outcome hides the error until the next save.
    saveAndWaitForCompile (brokenShader);
    ASSERT_TRUE (errorShown());
    view->setVisible (false);
    // Hiding the view destroys its checker, so show() wires up a new one.
    EXPECT_EQ (view->getErrorChecker(), nullptr);
    results = {};
    show();
    ASSERT_TRUE (waitUntil ([&] { return results.count == 1; }));
    EXPECT_FALSE (errorShown());
    EXPECT_FALSE (whatsThisShown());
    // The broken text stays in the document even though the new checker's first outcome hides the
    // error.
    EXPECT_EQ (shownText(), brokenShader);
}

TEST_F (EditorViewTest, TheHostDecidesWhetherTheEditorWorksAndThePlugInIsInstalledOrOrdered)
{
    // What showing the view is expected to start: nothing, a download, an order, or a box naming
    // the plug-in missing or without a bundle for the host.
    enum class Expect
    {
        nothing,
        download,
        order,
        missingBox,
        noBundleBox
    };

    struct Case
    {
        const char* name;
        int generation;
        bool inCatalogue, owned, installed;
        const char* scope;
        bool enabled;
        Expect expect;
    };

    const Case cases[] = {
        { "owned, not installed", 7, true, true, false, target7, true, Expect::download },
        { "not owned", 7, true, false, false, target7, true, Expect::order },
        { "installed", 7, true, true, true, target7, true, Expect::nothing },
        { "not in the catalogue", 7, false, false, false, target7, true, Expect::missingBox },
        { "owned, no bundle for the host", 7, true, true, false, target6, true, Expect::noBundleBox },
        { "generation 6", 6, true, true, false, target6, false, Expect::nothing },
        { "no host", 0, true, false, false, target7, false, Expect::nothing },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Each case gets a fresh scene, with the download refused with 404 and the order refused
        // with 422.
        closeScene();
        openScene();
        server.clearRequests();
        server.on ("GET", std::string ("/bundles/") + editorId, FakeReply::text ("gone", "text/plain", 404));
        server.on ("POST", "/v1/user/orders", FakeReply::json (R"({"message": "Not for sale."})", 422));
        useHost (c.generation);

        std::shared_ptr<Plugin> plugin;
        if (c.inCatalogue)
        {
            plugin = addEditorPlugin (c.owned, c.scope);
            if (c.installed)
                plugin->getBundles()[0]->setInstallPath (zentrova::test::getTestHome());
        }

        show();
        // The editor works only with a generation 7 host; generation 6 and no host disable saving
        // and editing.
        EXPECT_EQ (view->getSaveButton()->isEnabled(), c.enabled);
        EXPECT_EQ (view->getCodeEditor()->isEnabled(), c.enabled);
        // A download or an order starts during show(), with no wait.
        EXPECT_EQ (plugin != nullptr && plugin->isInstalling(), c.expect == Expect::download);
        EXPECT_EQ (orders->getOrder() != nullptr, c.expect == Expect::order);

        switch (c.expect)
        {
            case Expect::download:
            {
                // The store refuses the download: the install ends with its message in the box.
                ASSERT_TRUE (waitUntil ([&] { return ! prompter->boxes.empty(); }));
                const auto requests = server.requests();
                ASSERT_EQ (requests.size(), 1u);
                EXPECT_EQ (requests[0].path, std::string ("/bundles/") + editorId);
                EXPECT_EQ (requests[0].header ("authorization"), std::string ("Bearer ") + token);
                EXPECT_EQ (prompter->boxes[0].title, EditorView::installErrorTitle);
                EXPECT_TRUE (prompter->boxes[0].message.isNotEmpty());
                break;
            }
            case Expect::order:
            {
                ASSERT_TRUE (waitUntil ([&] { return server.requestCount() == 1; }));
                const auto requests = server.requests();
                EXPECT_EQ (requests[0].method + " " + requests[0].path, "POST /v1/user/orders");
                // The order names the editor asset with an empty payment method, and the 422 reply
                // shows no box.
                EXPECT_EQ (requests[0].form, (Form { { "asset_id", editorId }, { "payment_method_type", "" } }));
                EXPECT_EQ (requests[0].header ("authorization"), std::string ("Bearer ") + token);
                EXPECT_TRUE (prompter->boxes.empty());
                break;
            }
            case Expect::missingBox:
            case Expect::noBundleBox:
                // These boxes appear during show() and no request is sent.
                ASSERT_EQ (prompter->boxes.size(), 1u);
                EXPECT_EQ (prompter->boxes[0].title, EditorView::installErrorTitle);
                EXPECT_EQ (prompter->boxes[0].message, c.expect == Expect::missingBox ? EditorView::pluginMissingText
                                                                                     : EditorView::noBundleText);
                EXPECT_EQ (server.requestCount(), 0u);
                break;
            case Expect::nothing:
                EXPECT_TRUE (prompter->boxes.empty());
                EXPECT_EQ (server.requestCount(), 0u);
                break;
        }
    }
}

TEST_F (EditorViewTest, ShowingTheEditorAgainWhileThePlugInDownloadsStartsNothingNew)
{
    // The gate holds the bundle reply, so the download is still running while the view is hidden
    // and shown again.
    zentrova::test::ReplyGate gate;
    server.on ("GET", std::string ("/bundles/") + editorId, gate.hold (FakeReply::text ("gone", "text/plain", 404)));
    useHost (7);
    const auto plugin = addEditorPlugin (true);
    show();
    ASSERT_TRUE (waitUntil ([&] { return gate.arrived.load(); }));

    view->setVisible (false);
    show();
    // Showing again while installing starts no second download and shows no box.
    EXPECT_TRUE (plugin->isInstalling());
    EXPECT_TRUE (prompter->boxes.empty());

    gate.open();
    ASSERT_TRUE (waitUntil ([&] { return ! plugin->isInstalling(); }));
    ASSERT_EQ (prompter->boxes.size(), 1u);
    EXPECT_EQ (prompter->boxes[0].title, EditorView::installErrorTitle);
    // Once the gate opens, the one download ends with the install error box, and the server has
    // seen a single request.
    EXPECT_EQ (server.requestCount(), 1u);
}

TEST_F (EditorViewTest, WhatsThisOpensTheAdvancedFeaturesPage)
{
    useHost (7);
    show();
    view->getWhatsThisButton()->triggerClick();
    // The fake browser records the page instead of opening it; the web URL is the fake server's.
    ASSERT_TRUE (waitUntil ([&] { return browser.opened.size() == 1; }));
    EXPECT_EQ (browser.opened[0], juce::String (server.url()) + "/advanced-features");
}

TEST_F (EditorViewTest, GalleryPictureOfColouredCode)
{
    useHost (7);
    show();
    // Waits for the fresh checker's first outcome before rendering.
    ASSERT_TRUE (waitUntil ([&] { return results.count == 1; }));
    const auto picture = zentrova::test::render (*view);
    zentrova::test::saveToGallery (picture, "editor-coloured-code");

    const auto editorArea = view->getCodeEditor()->getBounds();
    // Each of these colours must cover at least 20 pixels of the code editor's area, within a
    // tolerance of 2.
    for (const auto colour : { 0xff5555ffu, 0xff00ff00u, 0xff9999ffu, 0xffff00ffu })
        EXPECT_GT (zentrova::test::countPixels (picture, [colour] (juce::Colour c) { return zentrova::test::isNear (c, juce::Colour (colour), 2); },
                                                editorArea), 20)
            << juce::String::toHexString ((int) colour);
}
