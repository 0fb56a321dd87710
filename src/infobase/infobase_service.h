// korvane::InfoBaseService: connection strings in their two written forms, the infobase error
// texts, the presentations of client applications, the computer name and the current infobase.
#pragma once

#include <cstdint>

#include "platform/core/mutex.h"
#include "platform/core/unknown.h"
#include "platform/core/wstring.h"

namespace korvane {

class FileInfoBase;

class InfoBaseService {
  public:
    // Opens the infobase of the connection string (mode: 0 open, 1 open with conversion, 2
    // create, 3 as 0) and logs in with "Usr" and "Pwd" when the string names a user and nobody
    // is logged in. A "File" directory is a file infobase; a server infobase ("Srvr") needs the
    // host's client-server service, which this process lacks (InfoBaseException 15); neither
    // gives InfoBaseException 1.
    static core::InterfacePtr<FileInfoBase> connect(const core::wstring& connectionString,
                                                    int32_t mode, const core::wstring& applicationId);

    // The connection form (forCreation false: the infobase part and the user part) or the
    // creation form (the infobase part and what a new infobase needs). Every parameter is written
    // Name="value"; with a double quote inside a value doubled, so that the platform's reader
    // takes back exactly what was written and no value can add a parameter. Raises
    // InfoBaseException 1 without "File" or "Srvr" (or "Srvr" without "Ref"), and 2 when the
    // creation form misses what it needs or "SQLYOffs" is not 0, 2000, 4000, 6000 or 8000.
    static core::wstring makeConnectionString(const core::wstring& connectionString,
                                              bool forCreation);
    // The identity of an infobase: the "File" pair alone, else the "Srvr" and "Ref" pairs.
    static core::wstring makeShortConnectionString(const core::wstring& connectionString);

    // The text of an infobase error code (empty outside 1 to 26) with its argument.
    static core::wstring errorText(int32_t code, const core::wstring& argument);
    // The presentation of a client application id, or the id itself.
    static core::wstring applicationPresentation(const core::wstring& applicationId);
    // The computer's name; empty when the system cannot tell it.
    static core::wstring computerName();

    // The process's current infobase (null at first); the service holds one reference.
    void setCurrentInfoBase(core::IUnknown* infoBase);
    core::InterfacePtr<core::IUnknown> currentInfoBase();

  private:
    core::IMutexImpl mutex_;
    core::InterfacePtr<core::IUnknown> currentInfoBase_;
};

}  // namespace korvane
