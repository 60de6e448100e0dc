#include "app/MainWindow.h"

namespace
{
const juce::Colour windowBackground (0xff292929);
constexpr int minimumWidth = 850;
constexpr int minimumHeight = 800;
constexpr int maximumSize = 99999;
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
