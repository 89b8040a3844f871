#pragma once
// Running quillonctl as another user (setpriv --reuid=nobody) from a test run as root.
#include <QProcessEnvironment>
#include <QString>

namespace quillon::test {

// The build tree may lie inside a directory other users cannot enter (a clone made in
// `mktemp -d`, mode 700): the tool and the core library are then copied once per process
// into a directory everyone can read, and the environment points the loader at the copy.
struct OtherUserCtl {
    QString program;
    QProcessEnvironment environment;
};
const OtherUserCtl &quillonctlForOtherUsers();

} // namespace quillon::test
