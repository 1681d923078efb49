#pragma once
// Runs a step inside the next modal dialog that opens, also one that opens
// only after the loop of another has ended (a dialog shown again after a
// question). It polls on a timer, whose events let an ending modal loop
// return, for at most 10 seconds or until the waiter goes; Ran() tells
// whether the step ran.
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
