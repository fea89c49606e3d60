#pragma once

#include <QString>
#include <QVariant>

// The member this device's push record is tagged with ("portaluid", "portaluname"): the push backend
// sends a member's pushes to the devices tagged with them.
namespace pushmember {

// Tags the record with the member now logged in (a null name removes the name tag) and saves it.
void set(const QVariant& uid, const QString& name);

// Removes both tags and saves the record, so a later member on this device gets none of this one's pushes.
void clear();

// From now on the record follows the session: tagged when one starts, untagged at a logout. Once is enough;
// a second call changes nothing.
void followSession();

} // namespace pushmember
