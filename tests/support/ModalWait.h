#pragma once
// Runs a step inside the next modal dialog that opens, also the same dialog
// shown again once its loop has ended (after a question that sends the user
// back): the poll of QueueModalStepsFor for any dialog, held by the waiter.
// The poll ends after 10 seconds or when the waiter goes, so nothing reaches
// a later test; Ran() tells whether the step ran.
#include <functional>
#include <memory>

class wxDialog;
class wxTimer;

class ModalWait {
public:
    explicit ModalWait(std::function<void(wxDialog&)> step);
    ~ModalWait();
    ModalWait(const ModalWait&) = delete;
    ModalWait& operator=(const ModalWait&) = delete;

    bool Ran() const { return *ran_; }

private:
    std::shared_ptr<bool> ran_;
    std::unique_ptr<wxTimer> timer_;
};
