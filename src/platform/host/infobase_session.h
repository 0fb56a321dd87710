// InfoBaseSession: a file infobase of a directory opened for one command of the host tool through
// the module's infobase service, with the user logged in.
#pragma once

#include <cstdint>
#include <string>

#include "interfaces/infobase.h"
#include "platform/host/command_context.h"

namespace host {

class InfoBaseSession {
public:
    // The name the tool gives the infobase as its client application.
    static constexpr const char16_t* application_id = u"ibtool";

    // Opens (create false) or creates the infobase of `directory`; a new one gets `localeName`.
    InfoBaseSession(CommandContext& context, const std::string& directory, bool create = false,
                    const std::string& localeName = {});
    ~InfoBaseSession();
    InfoBaseSession(const InfoBaseSession&) = delete;
    InfoBaseSession& operator=(const InfoBaseSession&) = delete;

    // The connection string of a file infobase in `directory` (made absolute); every value is
    // quoted with its quotes doubled, so that no path can add a parameter.
    static core::wstring connectionString(const std::string& directory, const std::string& localeName = {});

    // Logs in as --user with its password, or else as the implicit user (which the infobase
    // allows only while its users list is empty).
    void logIn();
    // Opens the database component (mode 0) and answers it.
    core::InterfacePtr<korvane::IDataBase> database();
    // The users manager (the infobase makes it on first need; both need the Administration right).
    core::InterfacePtr<korvane::IUserMngr> usersManager();
    // Shared mode until the session ends: others may work beside it, nobody takes the infobase
    // exclusively (InfoBaseException 12 for them; 13 here while someone holds it).
    void beginShared();
    // Opens the configuration, the database component and the object manager (the tables a query
    // sees) until the session ends.
    void openObjects();
    // The infobase is the process's current one (the one a new query translator takes) until the
    // session ends or it is called with false.
    void makeCurrent(bool current = true);

    korvane::IInfoBase& infoBase() { return *infoBase_; }

private:
    CommandContext& context_;
    core::InterfacePtr<korvane::IInfoBase> infoBase_;
    bool databaseOpen_ = false;
    bool shared_ = false;
    bool configurationOpen_ = false;
    bool objectManagerOpen_ = false;
    bool current_ = false;
};

}  // namespace host
