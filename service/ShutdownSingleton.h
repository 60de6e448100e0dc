#pragma once

#include <mutex>

/** Holds the process-wide instance of a class that the framework deletes with its shut-down
    objects. The instance is made on first use under a lock, at most once per run: a call made
    while it is being made, or after it was deleted, gets null, so nothing is ever made again
    during shutdown. The class's destructor calls instanceDeleted. */
template <typename Type>
class ShutdownSingleton
{
public:
    template <typename Factory>
    static Type* get (Factory&& make)
    {
        {
            const std::lock_guard<std::mutex> guard (lock);

            if (state != State::notMade)
                return state == State::alive ? instance : nullptr;

            state = State::making;
        }

        // Made outside the lock: the constructor may itself ask for other instances.
        auto* made = make();

        const std::lock_guard<std::mutex> guard (lock);
        instance = made;
        state = State::alive;
        return instance;
    }

    /** Forgets the instance if it is the given object. */
    static void instanceDeleted (const Type* deleted)
    {
        const std::lock_guard<std::mutex> guard (lock);

        if (instance == deleted)
        {
            instance = nullptr;
            state = State::deleted;
        }
    }

private:
    enum class State
    {
        notMade,
        making,
        alive,
        deleted
    };

    static inline std::mutex lock;
    static inline State state = State::notMade;
    static inline Type* instance = nullptr;
};
