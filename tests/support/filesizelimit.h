#pragma once

// A process file-size limit for the time of a test: no file this process writes may grow past
// the limit, and a write that would is cut short or refused (SIGXFSZ ignored, unless the test
// leaves the signal as the program set it), as on a disk without room. The limit and the
// signal's handling in force before come back at the end.

#include <csignal>
#include <sys/resource.h>

namespace zelu::testsupport
{

class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes, bool ignoreSignal = true)
    {
        m_ok = getrlimit(RLIMIT_FSIZE, &m_before) == 0;
        m_signal = ignoreSignal ? std::signal(SIGXFSZ, SIG_IGN) : std::signal(SIGXFSZ, SIG_DFL);
        if (!ignoreSignal)
            std::signal(SIGXFSZ, m_signal); // left as it was
        rlimit bound = m_before;
        bound.rlim_cur = bytes;
        m_ok = m_ok && setrlimit(RLIMIT_FSIZE, &bound) == 0;
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_before);
        std::signal(SIGXFSZ, m_signal);
    }
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;
    bool ok() const { return m_ok; }

private:
    rlimit m_before{};
    void (*m_signal)(int) = nullptr;
    bool m_ok = false;
};

} // namespace zelu::testsupport
