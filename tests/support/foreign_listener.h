// SPDX-License-Identifier: GPL-3.0-or-later
// A Unix socket that a child process listens on as another user (uid and gid 4242), for tests of
// how a peer of another user is refused. Only root can make one.
#pragma once

#include <sys/types.h>

#include <string>

namespace testsupport {

class ForeignListener {
public:
    static constexpr uid_t kOtherUid = 4242;

    // Binds `socketPath` as the caller, then listens on it as the other user. listening() tells
    // whether that worked (it does not as any user but root).
    explicit ForeignListener(const std::string& socketPath);
    ~ForeignListener();
    ForeignListener(const ForeignListener&) = delete;
    ForeignListener& operator=(const ForeignListener&) = delete;

    bool listening() const { return listening_; }

private:
    pid_t child_ = -1;
    bool listening_ = false;
};

}  // namespace testsupport
