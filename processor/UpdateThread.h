#pragma once
// The worker thread of wardbatch: re-reads the preferences, runs a processing pass, and in
// resident mode waits an hour (in one-second steps, watching its stop request) before the next.
// A pass that fails is reported in one line on stderr. A resident worker whose local database
// file does not exist yet skips the pass without a word and waits for the next hour.
// Passes on one database take turns (PassTurn): while another pass runs, the worker waits for it
// (a stop request ends that wait and the loop at once) and then makes its own; when another
// start already waits, it skips the pass: a one-pass run ends, a resident goes on with its
// hourly wait. When its loop ends it posts a quit request to the main thread's event loop: exit
// code 1 when a one-pass run's pass failed, else 0.

#include <atomic>
#include <thread>

namespace quorist::processor {

class TfrmMain;

// Cleared by the worker when "Never Process" reads true; never set back.
extern bool ProcessingEnabled;

class UpdateThread final {
public:
    // The worker runs the passes of `form`. Created suspended, it waits for Start().
    UpdateThread(TfrmMain& form, bool CreateSuspended);
    // Sets the stop request and waits for the thread to end.
    ~UpdateThread();
    UpdateThread(const UpdateThread&) = delete;
    UpdateThread& operator=(const UpdateThread&) = delete;

    void Start();
    // The stop request: seen between passes, while waiting for another pass to end, and once a
    // second during the hourly wait.
    void Terminate() { m_terminated = true; }
    bool Terminated() const { return m_terminated; }
    // Waits for the thread to end (returns at once when it never started or has ended).
    void WaitFor();

    static constexpr int HourlyWaitSeconds = 3600;

private:
    enum class PassOutcome { Made, Failed, Skipped, Stopped };

    void Execute();
    // The pass in its turn on the database; a failed pass (or turn) is reported here.
    PassOutcome PassInTurn();

    TfrmMain& m_form;
    std::atomic<bool> m_terminated{false};
    std::thread m_thread;
};

} // namespace quorist::processor
