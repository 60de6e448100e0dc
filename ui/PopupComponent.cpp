#include "ui/PopupComponent.h"

namespace
{
juce::CriticalSection& instanceLock()
{
    static juce::CriticalSection lock;
    return lock;
}

PopupComponent* instance = nullptr;
bool making = false;
}

PopupComponent* PopupComponent::getInstance()
{
    const juce::ScopedLock guard (instanceLock());

    if (instance == nullptr && ! making)
    {
        making = true;
        instance = new PopupComponent();
        making = false;
    }

    return instance;
}

void PopupComponent::deleteInstance()
{
    PopupComponent* doomed = nullptr;
    {
        const juce::ScopedLock guard (instanceLock());
        doomed = instance;
        instance = nullptr;
    }
    delete doomed;
}

PopupComponent::PopupComponent()
{
    setVisible (false);
    setWantsKeyboardFocus (true);
}

PopupComponent::~PopupComponent()
{
    cancelPendingUpdate();
    auto old = std::move (content);

    if (old != nullptr)
        old->removeComponentListener (this);

    removeAllChildren();
}

void PopupComponent::show (std::unique_ptr<juce::Component> newContent)
{
    if (newContent == nullptr)
        return;

    retire (std::move (content));
    content = std::move (newContent);
    content->addComponentListener (this);
    content->setVisible (true);
    addChildComponent (content.get());
    resized();
    setVisible (true);
    toFront (true);
}

void PopupComponent::close()
{
    if (content == nullptr)
        return;

    retire (std::move (content));
    setVisible (false);
}

void PopupComponent::retire (std::unique_ptr<juce::Component> old)
{
    if (old == nullptr)
        return;

    // Ownership is given up before the child is removed: removing it calls childrenChanged, which
    // must not find it as the content and delete it a second time.
    old->removeComponentListener (this);
    removeChildComponent (old.get());
    old->setVisible (false);
    retired.push_back (std::move (old));
    triggerAsyncUpdate();
}

void PopupComponent::handleAsyncUpdate()
{
    retired.clear();
}

void PopupComponent::childrenChanged()
{
    releaseContentThatLeft();
}

void PopupComponent::componentParentHierarchyChanged (juce::Component&)
{
    // The framework tells a parent about a removed child only while the child is on screen; the
    // child itself always hears of it.
    releaseContentThatLeft();
}

void PopupComponent::releaseContentThatLeft()
{
    if (content == nullptr || content->getParentComponent() == this)
        return;

    // Someone else took the content out, most often its own close button: it is deleted later,
    // outside the callback that removed it.
    auto old = std::move (content);
    old->removeComponentListener (this);
    retired.push_back (std::move (old));
    triggerAsyncUpdate();
    setVisible (false);
}

void PopupComponent::resized()
{
    if (content != nullptr)
        content->setBounds (getLocalBounds());
}
