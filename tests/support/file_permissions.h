#pragma once
// Root reads and writes every file whatever its permissions, so a test of a
// file that may not be read would pass or fail by who runs it. While a
// `HeldToFilePermissions` lives, the calling thread is held to a file's
// permissions as any user is: root's power to override them is set aside
// (Linux keeps capabilities per thread) and given back afterwards.

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace support {

class HeldToFilePermissions {
  public:
    HeldToFilePermissions() {
        if (::geteuid() != 0) {
            held_ = true;
            return;
        }
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        if (::syscall(SYS_capget, &header, saved_) != 0) return;
        __user_cap_data_struct lowered[2] = {saved_[0], saved_[1]};
        lowered[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        held_ = dropped_ = ::syscall(SYS_capset, &header, lowered) == 0;
    }
    ~HeldToFilePermissions() {
        if (!dropped_) return;
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        ::syscall(SYS_capset, &header, saved_);
    }
    HeldToFilePermissions(const HeldToFilePermissions&) = delete;
    HeldToFilePermissions& operator=(const HeldToFilePermissions&) = delete;

    // False when the thread could not be held to them (the test cannot
    // show anything then).
    bool held() const { return held_; }

  private:
    __user_cap_data_struct saved_[2] = {};
    bool dropped_ = false;
    bool held_ = false;
};

}  // namespace support
