// The class records of the users folder: the users manager, its error texts, its exception
// object, the rights catalogue and the role rights table.
#include "module/class_registrar.h"
#include "platform/core/exception_object.h"
#include "users/rights_catalogue.h"
#include "users/role_rights.h"
#include "users/user_mngr.h"
#include "users/user_mngr_error_text.h"
#include "users/user_mngr_exception.h"

namespace korvane {

namespace {
const ClassRegistrar user_mngr_record{core::make_class_record(CLSID_UserMngr, &core::create_instance<UserMngr>)};
const ClassRegistrar user_mngr_error_text_record{
    core::make_class_record(CLSID_UserMngrErrorText, &core::create_instance<UserMngrErrorText>, 1)};
const ClassRegistrar user_mngr_exception_record{
    core::make_class_record(UserMngrException::kind_id, &core::exception_object_creator<UserMngrException::kind_id>)};
const ClassRegistrar rights_catalogue_record{
    core::make_class_record(CLSID_RightsCatalogue, &core::create_instance<RightsCatalogue>)};
const ClassRegistrar role_rights_record{core::make_class_record(CLSID_RoleRights, &core::create_instance<RoleRights>)};
}  // namespace

}  // namespace korvane
