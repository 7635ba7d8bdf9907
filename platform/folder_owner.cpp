/*
 * Lets a process run by root drop to the owner of its working directory before it touches files
 * there. becomeFolderOwner examines ".": a run not by root, or in a folder of root's that neither
 * group nor others may write, is left unchanged; a folder of root's that others may write is
 * refused. For any other folder the process takes the owner's group list, group and user, in that
 * order, and then checks that root's rights cannot be taken back. ownerAccount supplies the
 * owner's name and primary group from the password database.
 */
#include "platform/folder_owner.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace {

FolderOwnerSwitch refused(const std::string& reason) {
    return {FolderOwnerSwitch::Refused, reason};
}

// The owner's name and group; a user without an entry has the folder's group.
bool ownerAccount(uid_t uid, gid_t folderGroup, std::string& name, gid_t& group) {
    struct passwd entry, *found = nullptr;
    std::vector<char> buffer(16384);
    // getpwuid_r answers ERANGE when the entry does not fit, so the buffer doubles from 16 KiB and
    // stops growing once it reaches 1 MiB; found stays null when no entry was read.
    while (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == ERANGE && buffer.size() < (1u << 20))
        buffer.resize(buffer.size() * 2);
    if (!found) {
        group = folderGroup;
        return false;
    }
    name = entry.pw_name;
    group = entry.pw_gid;
    return true;
}

}  // namespace

FolderOwnerSwitch becomeFolderOwner() {
    if (::geteuid() != 0) return {};
    struct stat st;
    if (::stat(".", &st) != 0) return refused(std::string("cannot be examined (") + std::strerror(errno) + ")");
    if (st.st_uid == 0) {
        if ((st.st_mode & (S_IWGRP | S_IWOTH)) == 0) return {};
        return refused("is root's and others may write in it: root runs Tervane only in a folder that no one "
                       "else may write, or in a user's folder as that user");
    }
    std::string name;
    gid_t group;
    const bool known = ownerAccount(st.st_uid, st.st_gid, name, group);
    const uid_t user = st.st_uid;
    // Groups are set while still root, because setresuid gives up the right to change them. A user
    // without an entry gets only the folder's group. Any later setuid(0), seteuid(0) or setegid(0)
    // that succeeds shows that root could return, so the run is refused.
    const bool switched = (known ? ::initgroups(name.c_str(), group) : ::setgroups(1, &group)) == 0 &&
                          ::setresgid(group, group, group) == 0 && ::setresuid(user, user, user) == 0;
    // Root's rights must be gone for good, not only set aside.
    if (!switched || ::setuid(0) == 0 || ::seteuid(0) == 0 || (group != 0 && ::setegid(0) == 0))
        return refused("is user " + std::to_string(user) + "'s, and Tervane could not run as that user" +
                       (switched ? std::string() : " (" + std::string(std::strerror(errno)) + ")"));
    return {FolderOwnerSwitch::Switched, std::string()};
}
