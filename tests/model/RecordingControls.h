#pragma once
// Controls of every kind the organ model owns, each of which logs the notices
// it receives and its destruction under a tag, so that tests can check the
// order of the broadcast and of the model's release.
#include "ModelTestDoubles.h"

#include <string>

namespace model_doubles {

template <class Base>
class Rec : public Base {
public:
    Rec(CallLog& log, std::string tag, int32_t number = 0) : log_(&log), tag_(std::move(tag))
    {
        this->number = number;
    }
    ~Rec() override { log_->push_back("~" + tag_); }
    int32_t OnStructureChange(uint32_t code, const StructureRef* first,
                              const StructureRef* second, wxString* names) override
    {
        log_->push_back(tag_);
        return Base::OnStructureChange(code, first, second, names);
    }

private:
    CallLog* log_;
    std::string tag_;
};

} // namespace model_doubles
