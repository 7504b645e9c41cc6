#if JUCE_LINUX
 #include <sys/prctl.h>
#endif

namespace orvik
{

void useFineSleepTiming()
{
   #if JUCE_LINUX
    thread_local bool done = false;

    if (! done)
    {
        prctl (PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
        done = true;
    }
   #endif
}

} // namespace orvik
