/*
 * Animates component bounds and alpha. addTween records start and target values, replacing any
 * tween the component already has, and starts a 20 ms timer. Each tick, update eases running
 * tweens towards their targets, snaps finished ones to their exact targets and drops them. The
 * timer stops once the list is empty, and time comes from an injectable clock so tests can step it
 * by hand.
 */
#include "ui/Tweener.h"

#include <algorithm>
#include <cmath>

namespace
{
// The destructor of the tweener this points to clears it, so getCurrent never returns a destroyed
// tweener.
Tweener* currentTweener = nullptr;

constexpr float half = 0.5f;
constexpr float quintPower = 5.0f;
}

Tweener::Tweener (Clock clockToUse) : clock (std::move (clockToUse))
{
    // Without a given clock, the high-resolution millisecond counter is used.
    if (! clock)
        clock = [] { return juce::Time::getMillisecondCounterHiRes(); };
}

Tweener::~Tweener()
{
    if (currentTweener == this)
        currentTweener = nullptr;
}

Tweener* Tweener::getCurrent()
{
    return currentTweener;
}

void Tweener::setCurrent (Tweener* tweener)
{
    currentTweener = tweener;
}

bool Tweener::Tween::movesBounds() const
{
    return (int) targetBounds.getX() != keepBounds && (int) targetBounds.getY() != keepBounds;
}

Tweener::Tween* Tweener::findTween (const juce::Component* component) const
{
    for (const auto& tween : tweens)
        if (tween->component.getComponent() == component)
            return tween.get();

    return nullptr;
}

bool Tweener::hasTween (const juce::Component* component) const
{
    return component != nullptr && findTween (component) != nullptr;
}

void Tweener::addTween (juce::Component* component, juce::Rectangle<int> targetBounds, float targetAlpha,
                        double durationMs, Easing easing, double delayMs)
{
    // A null component or easing is ignored.
    if (component == nullptr || easing == nullptr)
        return;

    auto* tween = findTween (component);

    if (tween == nullptr)
    {
        tweens.push_back (std::make_unique<Tween>());
        tween = tweens.back().get();
        tween->component = component;
    }

    // Start values come from the component as it is now, so re-adding a tween mid-animation
    // continues from the current position instead of jumping back.
    tween->startBounds = component->getBounds().toFloat();
    tween->targetBounds = targetBounds.toFloat();
    tween->startAlpha = component->getAlpha();
    tween->targetAlpha = targetAlpha;
    tween->easing = easing;
    // The delay shifts the start time, and update leaves the component untouched until then.
    tween->startTimeMs = clock() + delayMs;
    tween->durationMs = durationMs;

    if (! isTimerRunning())
        startTimer (tickIntervalMs);
}

void Tweener::removeTween (juce::Component* component)
{
    tweens.erase (std::remove_if (tweens.begin(), tweens.end(),
                                  [component] (const auto& tween) { return tween->component.getComponent() == component; }),
                  tweens.end());

    if (tweens.empty())
        stopTimer();
}

void Tweener::timerCallback()
{
    update();
}

void Tweener::update()
{
    const auto now = clock();

    // A component's reaction to its new bounds may add or remove tweens, so the list is walked by
    // index and each tween is read before anything is applied.
    for (auto i = (int) tweens.size(); --i >= 0;)
    {
        // Finishing one tween can make a component remove several others, leaving i past the end.
        if (i >= (int) tweens.size())
            continue;

        auto& tween = *tweens[(size_t) i];

        // A deleted component ends its tween just as expiry does.
        if (now > tween.startTimeMs + tween.durationMs || tween.component == nullptr)
        {
            // The tween is moved out before erasing, so it outlives its removal while finish
            // applies it.
            auto finished = std::move (tweens[(size_t) i]);
            tweens.erase (tweens.begin() + i);
            finish (*finished);
        }
        else if (tween.startTimeMs < now)
        {
            advance (tween, now);
        }
    }

    if (tweens.empty())
        stopTimer();
}

void Tweener::finish (Tween& tween)
{
    auto component = tween.component;

    if (component != nullptr && tween.movesBounds())
    {
        const auto& target = tween.targetBounds;
        component->setBounds (roundToEven (target.getX(), target.getY(), target.getWidth(), target.getHeight()));
    }

    if (component != nullptr)
        component->setAlpha (tween.targetAlpha);
}

void Tweener::advance (Tween& tween, double now)
{
    const auto t = (float) (now - tween.startTimeMs);
    const auto d = (float) tween.durationMs;
    const auto ease = [&] (float begin, float end) { return tween.easing (0.0f, t, begin, end - begin, d); };

    const auto& from = tween.startBounds;
    const auto& to = tween.targetBounds;
    const auto bounds = roundToEven (ease (from.getX(), to.getX()), ease (from.getY(), to.getY()),
                                     ease (from.getWidth(), to.getWidth()), ease (from.getHeight(), to.getHeight()));
    const auto alpha = ease (tween.startAlpha, tween.targetAlpha);
    const auto movesBounds = tween.movesBounds();
    auto component = tween.component;

    if (movesBounds)
        component->setBounds (bounds);

    // An easing may return alpha outside 0 to 1, so alpha is clamped; the bounds are not.
    if (component != nullptr)
        component->setAlpha (juce::jlimit (0.0f, 1.0f, alpha));
}

juce::Rectangle<int> Tweener::roundToEven (float x, float y, float w, float h)
{
    // In the default rounding mode std::nearbyint rounds halves to even: 2.5 gives 2 and 3.5 gives
    // 4.
    return { (int) std::nearbyint (x), (int) std::nearbyint (y), (int) std::nearbyint (w), (int) std::nearbyint (h) };
}

float Tweener::linear (float, float t, float b, float c, float d)
{
    return c * t / d + b;
}

float Tweener::easeOutCirc (float, float t, float b, float c, float d)
{
    // At t = 0, u = -1 and the result is b, and at t = d it is b + c. Halfway, u = -0.5 gives
    // about 0.866 of the change.
    const auto u = t / d - 1.0f;
    return c * std::sqrt (1.0f - u * u) + b;
}

float Tweener::easeInOutQuint (float, float t, float b, float c, float d)
{
    // With d = 100, t = 25 gives u = 0.5 and about 1.6% of c. t = 75 gives v = -0.5 and about
    // 98.4% of c.
    const auto u = t / (d * half);

    if (u < 1.0f)
        return c * half * std::pow (u, quintPower) + b;

    const auto v = u - 2.0f;
    return c * half * (std::pow (v, quintPower) + 2.0f) + b;
}
