// Names that a person knows for folders whose URLs are the process's own addresses (a storage kept
// inside an infobase's data file, a file mounted as a folder): messages name a file of such a
// folder by the name its user gave, never by the address.
#pragma once

#include "platform/core/wstring.h"

namespace core {

// While named, a URL text inside the folder `folderText` (a URL text ending with a separator;
// compared without regard to letter case) reads `owner` followed by `label` and the path inside
// the folder in brackets: "/srv/ib [Config/versions]". An empty label leaves only the path.
void name_url_folder(const wstring& folderText, const wstring& owner, const wstring& label);
// Forgets the name of the folder (a folder never named is ignored).
void forget_url_folder(const wstring& folderText);
// The text that names the URL text `urlText` to a person: as above inside a named folder,
// else the text itself.
wstring url_display_text(const wstring& urlText);

}  // namespace core
