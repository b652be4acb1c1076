#include "gui/compat/OpenFolder.h"

#if JUCE_LINUX
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace tovan::compat
{

bool openFolder (const juce::File& folder)
{
    if (!folder.isDirectory())
        return false;
#if JUCE_LINUX
    // Everything the child needs is prepared before fork, so the child only calls async-signal-safe
    // functions. The intermediate child exits at once; the opener, orphaned, belongs to init.
    const juce::String path = folder.getFullPathName();
    const char* const argv[] = { "xdg-open", path.toRawUTF8(), nullptr };
    const auto child = fork();
    if (child < 0)
        return false;
    if (child == 0)
    {
        setsid();
        if (fork() == 0)
            execvp (argv[0], const_cast<char* const*> (argv));
        _exit (0);
    }
    int status = 0;
    waitpid (child, &status, 0);
    return true;
#else
    return folder.startAsProcess();
#endif
}

} // namespace tovan::compat
