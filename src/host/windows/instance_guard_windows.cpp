// One copy per machine: the named mutex of the Windows core, held for the whole life of the process. A later
// start finds the window by its title instead of asking the running copy.
#include "host_platform.h"

#include "platform/windows/single_instance.h"

namespace {

class MutexInstanceGuard final : public InstanceGuard {
public:
    QCoro::Task<bool> handOffToRunningCopy() override {
        if (!m_mutex.anotherInstanceRunning())
            co_return false;
        wincore::bringExistingWindowToFront();
        m_mutex.release();
        co_return true;
    }

    void serve(MainWindow&) override {}

private:
    wincore::SingleInstanceGuard m_mutex;
};

} // namespace

std::unique_ptr<InstanceGuard> makeInstanceGuard() {
    return std::make_unique<MutexInstanceGuard>();
}
