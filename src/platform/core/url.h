// core::URL: a scheme name and a text, the address of files inside the infobase directory and storages.
#pragma once

#include "platform/core/wstring.h"

namespace core {

class URL {
public:
    URL() = default;
    URL(wstring scheme, wstring text) : scheme_(std::move(scheme)), text_(std::move(text)) {}

    const wstring& scheme() const { return scheme_; }
    const wstring& text() const { return text_; }
    bool empty() const { return scheme_.empty() && text_.empty(); }

    friend bool operator==(const URL& a, const URL& b) { return a.scheme_ == b.scheme_ && a.text_ == b.text_; }

private:
    wstring scheme_;
    wstring text_;
};

}  // namespace core
