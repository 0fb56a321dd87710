// The ids of the platform's value types: the primitive types and the platform-defined object types.
#pragma once

#include "platform/core/guid.h"

namespace core {

// The primitive types.
inline constexpr GUID type_id_undefined = make_guid("{DF9539BC-C950-4A35-8B6F-73EB1EC6119E}");
inline constexpr GUID type_id_null = make_guid("{0F929F24-800B-4E70-A6FB-46D2E707979D}");
inline constexpr GUID type_id_boolean = make_guid("{5D4125AD-F6E7-4313-BE32-F71D0AB60915}");
inline constexpr GUID type_id_number = make_guid("{B0BE78F2-0EE6-4D31-A3BB-77DD32BA5BEC}");
inline constexpr GUID type_id_string = make_guid("{9B6ABF8B-0173-48E5-B0A0-83B21FCF63C5}");
inline constexpr GUID type_id_date = make_guid("{AAE38C48-A877-411C-A6D3-FBAA1F83C4BD}");

// Binary data kept as bytes (also the type that filters reject).
inline constexpr GUID type_id_binary_data = make_guid("{E199CA70-93CF-46CE-A54B-6EDC88C3A296}");
inline constexpr GUID type_id_value_table = make_guid("{ACF6192E-81CA-46EF-93A6-5A6968B78663}");
// The type of type values (type_value.h); an id of this system.
inline constexpr GUID type_id_type = make_guid("{EBD5BA20-8569-4BE3-8AE9-E6E8BF5B2E23}");
inline constexpr GUID type_id_type_description = make_guid("{F5C65050-3BBB-11D5-B988-0050BAE0A95D}");
inline constexpr GUID type_id_value_list = make_guid("{4772B3B4-F4A3-49C0-A1A5-8CB5961511A3}");
inline constexpr GUID type_id_array = make_guid("{51E7A0D2-530B-11D4-B98A-008048DA3034}");
inline constexpr GUID type_id_sort_direction = make_guid("{8ACD280E-C29C-4543-8BE7-7F78CAD52C06}");
inline constexpr GUID type_id_local_string = make_guid("{87024738-FC2A-4436-ADA1-DF79D395C424}");
inline constexpr GUID type_id_root_column = make_guid("{AF40A278-63BC-478E-91A8-19E0D16B10B5}");
// The type a parameter's result type excludes; it is the Undefined type.
inline constexpr GUID type_id_excluded = make_guid("{EE8D3E7C-F930-4A76-8AAD-4FF9083A6EA6}");
// The composite "any reference" type; the module fills in its members.
inline constexpr GUID type_id_any_reference = make_guid("{280F5F0E-9C8A-49CC-BF6D-4D296CC17A63}");

}  // namespace core
