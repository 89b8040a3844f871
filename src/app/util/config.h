#pragma once
// Build settings and external addresses (cloud root folder name, OAuth client ids, service
// and download addresses, build revision). Each has a compiled-in default that holds no
// secret; it can be overridden by the environment variable QUILLON_<KEY> (upper case) or by
// the key in the optional file $XDG_CONFIG_HOME/quillon/build.ini, the environment winning.
// Tests use this to point every address at fake servers on 127.0.0.1.
#include <QString>

namespace quillon::config {

QString value(const QString &key, const QString &defaultValue = {});

// Application version and build number, as set by the build (util/build_info.h); the
// revision can be overridden like any other setting.
QString appVersion();
QString buildNumber();
QString buildRevision();

// The directory the core library was loaded from (the build's lib/, or /usr/lib/quillon once
// installed): the application's other libraries and modules lie beside it. Empty when the
// loader cannot tell.
QString libraryDirectory();

} // namespace quillon::config
