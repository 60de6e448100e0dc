#include "app/MainWindow.h"

#include "views/DetailView.h"

namespace
{
const juce::Colour windowBackground (0xff292929);
constexpr int minimumWidth = 850;
constexpr int minimumHeight = 800;
constexpr int maximumSize = 99999;

static_assert (minimumWidth - Sidebar::width >= DetailView::minimumWidth,
               "the narrowest window must leave an asset page room for its header");
}

MainWindow::MainWindow (const juce::String& title, juce::JUCEApplicationBase& app,
                        const MainComponent::Managers& managers)
    : juce::DocumentWindow (title, windowBackground,
                            juce::DocumentWindow::minimiseButton | juce::DocumentWindow::closeButton, true),
      application (app)
{
    mainComponent = std::make_unique<MainComponent> (managers);
    setUsingNativeTitleBar (true);
    setContentNonOwned (mainComponent.get(), true);
    setResizable (true, true);
    centreWithSize (getWidth(), getHeight());
    setResizeLimits (minimumWidth, minimumHeight, maximumSize, maximumSize);
    // The window passes the keyboard focus on to what it holds and never takes it itself: when the
    // window system first hands it the keys, it would take them from a field that already has them,
    // such as the e-mail field of the sign-in wizard at the first start.
    setWantsKeyboardFocus (false);
    setVisible (true);
}

MainWindow::~MainWindow()
{
    clearContentComponent();
    mainComponent.reset();
}

void MainWindow::closeButtonPressed()
{
    application.systemRequestedQuit();
}
