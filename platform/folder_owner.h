#pragma once
#include <string>

// A run by root does nothing in a user's data folder (the working directory) that
// the user could not do: before it opens any file there, it becomes the folder's
// owner (the owner's group
// list, group, then user), for good, as cron runs a user's job. A folder of root's
// that others may write is refused: links planted there would lead root's writes
// anywhere. A run by anyone else, or in a folder only root may write, goes on as
// it is.
struct FolderOwnerSwitch {
    enum Outcome { Unchanged, Switched, Refused } outcome = Unchanged;
    std::string reason;  // why it was refused, said of the folder
};
FolderOwnerSwitch becomeFolderOwner();
