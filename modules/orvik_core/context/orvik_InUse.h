#pragma once

namespace orvik
{

/** Which of several objects of a kind is in use: the one made last of those alive, whatever
    order they end in. Each one adds itself when it is made and removes itself when it ends;
    one that ends while a later one lives leaves that later one in use, and when the last one
    made ends, the one made before it that is still alive comes back. Safe from any thread. */
template <typename Object>
class InUse
{
public:
    void add (Object& object)
    {
        const std::lock_guard<std::mutex> guard (lock);
        alive.push_back (&object);
        top.store (&object);
    }

    void remove (Object& object)
    {
        const std::lock_guard<std::mutex> guard (lock);
        alive.erase (std::remove (alive.begin(), alive.end(), &object), alive.end());
        top.store (alive.empty() ? nullptr : alive.back());
    }

    /** The one made last of those alive; nullptr when none is. Read without a lock: it is
        asked for at every turn (the live tables' bytes are reached through it). */
    Object* current() const noexcept
    {
        return top.load();
    }

private:
    std::mutex lock;
    std::vector<Object*> alive;
    std::atomic<Object*> top { nullptr };
};

} // namespace orvik
