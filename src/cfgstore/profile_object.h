// ProfileObject: a profile of an infobase (the infobase-wide one, or a user's), one file inside the
// mounted profile container "Z7k5.pfl". The infobase makes it by class id and gives it the URL text
// of its file; the object keeps that text for the platform's settings that the profile holds.
#pragma once

#include <mutex>

#include "interfaces/config_storage.h"
#include "platform/core/object.h"
#include "platform/core/wstring.h"

namespace korvane {

class ProfileObject final : public core::Implements<IProfile> {
public:
    void setURL(const core::wstring& url) override {
        std::lock_guard<std::mutex> hold(mutex_);
        url_ = url;
    }
    // The URL text given last; empty before.
    core::wstring url() const {
        std::lock_guard<std::mutex> hold(mutex_);
        return url_;
    }

private:
    mutable std::mutex mutex_;
    core::wstring url_;
};

}  // namespace korvane
