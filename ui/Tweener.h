#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

/** The one animation service: moves components' bounds and alpha towards targets over time, driven
    by a single timer on the main thread. Each tween holds a safe pointer, so a component deleted
    while animated simply ends its tween. */
class Tweener : private juce::Timer
{
public:
    /** (unused, elapsed time, begin value, change, duration) -> value at the elapsed time. */
    using Easing = float (*) (float, float, float, float, float);

    /** Milliseconds on a monotonic clock. */
    using Clock = std::function<double()>;

    static constexpr int tickIntervalMs = 20;
    /** A target x or y of this value leaves the bounds alone: the tween animates alpha only. */
    static constexpr int keepBounds = -1;

    explicit Tweener (Clock clock = {});
    ~Tweener() override;

    /** The tweener that the running program animates with, or null when none is set. The
        application owns it and sets it at start-up; tests set their own. */
    static Tweener* getCurrent();
    static void setCurrent (Tweener* tweener);

    void addTween (juce::Component* component, juce::Rectangle<int> targetBounds, float targetAlpha,
                   double durationMs, Easing easing, double delayMs = 0.0);
    void removeTween (juce::Component* component);

    bool hasTween (const juce::Component* component) const;
    int getNumTweens() const { return (int) tweens.size(); }

    /** Advances every tween to the clock's present time; the timer calls it every 20 ms. */
    void update();

    static float linear (float, float t, float b, float c, float d);
    static float easeOutCirc (float, float t, float b, float c, float d);
    static float easeInOutQuint (float, float t, float b, float c, float d);

private:
    struct Tween
    {
        juce::Component::SafePointer<juce::Component> component;
        juce::Rectangle<float> startBounds, targetBounds;
        float startAlpha = 1.0f, targetAlpha = 1.0f;
        double durationMs = 0.0;
        Easing easing = nullptr;
        double startTimeMs = 0.0;

        bool movesBounds() const;
    };

    void timerCallback() override;
    Tween* findTween (const juce::Component* component) const;
    void finish (Tween& tween);
    void advance (Tween& tween, double now);

    static juce::Rectangle<int> roundToEven (float x, float y, float w, float h);

    Clock clock;
    std::vector<std::unique_ptr<Tween>> tweens;

    JUCE_DECLARE_NON_COPYABLE (Tweener)
};
