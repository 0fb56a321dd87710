// The infobase service's connection strings, texts and current infobase.
#include "infobase/infobase_service.h"

#include <array>
#include <mutex>

#include "infobase/file_infobase.h"
#include "infobase/infobase_exception.h"
#include "infobase/infobase_names.h"
#include "platform/core/params_string.h"
#include "platform/core/system_info.h"

namespace korvane {

namespace {

// Name="value"; with the quote doubled inside the value, the form the platform's reader reads back.
void append_pair(core::wstring& out, core::wstring_view name, core::wstring_view value) {
    out += name;
    out += u"=\"";
    for (char16_t c : value) {
        if (c == u'"') out += u'"';
        out += c;
    }
    out += u"\";";
}

// Appends the pair of a parameter that must be present and not empty, else raises `code`.
void append_required(core::wstring& out, const core::BasicParamsString& params,
                     core::wstring_view name, int32_t code) {
    const core::wstring* value = params.find(name);
    if (value == nullptr || value->empty()) throw InfoBaseException(code, {});
    append_pair(out, name, *value);
}

bool has_value(const core::BasicParamsString& params, core::wstring_view name) {
    const core::wstring* value = params.find(name);
    return value != nullptr && !value->empty();
}

// The year offset must read as one of the five offsets; its text is then only digits, so writing
// it without quotes cannot change the meaning of the string.
bool is_year_offset(const core::wstring& text) {
    if (text.empty() || text.size() > 9) return false;
    uint32_t value = 0;
    for (char16_t c : text) {
        if (c < u'0' || c > u'9') return false;
        value = value * 10 + static_cast<uint32_t>(c - u'0');
    }
    constexpr std::array<uint32_t, 5> offsets{0, 2000, 4000, 6000, 8000};
    for (uint32_t offset : offsets)
        if (value == offset) return true;
    return false;
}

void append_user_part(core::wstring& out, const core::BasicParamsString& params) {
    if (const core::wstring* user = params.find(u"Usr")) append_pair(out, u"Usr", *user);
    if (const core::wstring* password = params.find(u"Pwd")) append_pair(out, u"Pwd", *password);
}

void append_server_creation_part(core::wstring& out, const core::BasicParamsString& params) {
    append_required(out, params, u"SQLSrvr", 2);
    append_required(out, params, u"SQLDB", 2);
    append_required(out, params, u"SQLUID", 2);
    if (const core::wstring* password = params.find(u"SQLPwd"))
        append_pair(out, u"SQLPwd", *password);
    if (const core::wstring* offset = params.find(u"SQLYOffs")) {
        if (!is_year_offset(*offset)) throw InfoBaseException(2, {});
        out += u"SQLYOffs=";
        out += *offset;
        out += u';';
    }
    append_required(out, params, u"Locale", 2);
}

}  // namespace

core::wstring InfoBaseService::makeConnectionString(const core::wstring& connectionString,
                                                    bool forCreation) {
    const core::BasicParamsString params(connectionString);
    core::wstring out;
    if (has_value(params, u"File")) {
        append_pair(out, u"File", params.param(core::wstring_view(u"File")));
        if (forCreation)
            append_required(out, params, u"Locale", 2);
        else
            append_user_part(out, params);
        return out;
    }
    if (!has_value(params, u"Srvr")) throw InfoBaseException(1, {});
    append_pair(out, u"Srvr", params.param(core::wstring_view(u"Srvr")));
    append_required(out, params, u"Ref", 1);
    if (forCreation)
        append_server_creation_part(out, params);
    else
        append_user_part(out, params);
    return out;
}

core::InterfacePtr<FileInfoBase> InfoBaseService::connect(const core::wstring& connectionString,
                                                          int32_t mode,
                                                          const core::wstring& applicationId) {
    const core::BasicParamsString params(connectionString);
    if (!params.has(u"File")) throw InfoBaseException(params.has(u"Srvr") ? 15 : 1, {});
    core::InterfacePtr<FileInfoBase> infoBase(new FileInfoBase());
    infoBase->open(connectionString, mode, applicationId);
    InfoBaseUser user;
    if (!infoBase->currentUser(user) && params.has(u"Usr"))
        infoBase->logIn(params.param(core::wstring_view(u"Usr")), params.param(core::wstring_view(u"Pwd")));
    return infoBase;
}

core::wstring InfoBaseService::makeShortConnectionString(const core::wstring& connectionString) {
    const core::BasicParamsString params(connectionString);
    core::wstring out;
    if (has_value(params, u"File")) {
        append_pair(out, u"File", params.param(core::wstring_view(u"File")));
        return out;
    }
    if (!has_value(params, u"Srvr")) throw InfoBaseException(1, {});
    append_pair(out, u"Srvr", params.param(core::wstring_view(u"Srvr")));
    append_required(out, params, u"Ref", 1);
    return out;
}

core::wstring InfoBaseService::errorText(int32_t code, const core::wstring& argument) {
    return infobase_error_text(code, argument);
}

core::wstring InfoBaseService::applicationPresentation(const core::wstring& applicationId) {
    return application_presentation(applicationId);
}

core::wstring InfoBaseService::computerName() { return core::computer_name(); }

void InfoBaseService::setCurrentInfoBase(core::IUnknown* infoBase) {
    core::InterfacePtr<core::IUnknown> next(infoBase);
    std::lock_guard lock(mutex_);
    currentInfoBase_.swap(next);
}

core::InterfacePtr<core::IUnknown> InfoBaseService::currentInfoBase() {
    std::lock_guard lock(mutex_);
    return currentInfoBase_;
}

}  // namespace korvane
