/*
 * Checks which folder user_cache() settles on for given values of XDG_CACHE_HOME and HOME, and
 * when it gives none. Each case puts both variables in place through scoped guards, asks once and
 * compares, and the guards put the old values back before the next case begins. The environment
 * belongs to the whole process, so nothing else may change it meanwhile.
 */
#include "platform/user_cache.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <optional>
#include <string>

namespace ravelmoor {
namespace {

// Sets or removes a variable for one test, putting back what was there.
class ScopedVariable {
  public:
    // Only the pointer to the name is kept, so it must outlive the object; the old value is
    // copied, since setenv may overwrite what getenv pointed at. A null value removes the
    // variable, while "" leaves it set but empty.
    ScopedVariable(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) saved_ = old;
        if (value != nullptr) {
            setenv(name, value, 1);
        } else {
            unsetenv(name);
        }
    }
    ~ScopedVariable() {
        if (saved_) {
            setenv(name_, saved_->c_str(), 1);
        } else {
            unsetenv(name_);
        }
    }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

  private:
    const char* name_;
    std::optional<std::string> saved_;
};

TEST(UserCache, FolderFromTheBaseDirectoryRulesOrNone) {
    struct Case {
        const char* xdg_cache_home;
        const char* home;
        std::optional<std::string> folder;
    };
    for (const Case& c : {
             Case{"/x/cache", "/home/u", "/x/cache/ravelmoor"},
             Case{nullptr, "/home/u", "/home/u/.cache/ravelmoor"},
             Case{"", "/home/u", "/home/u/.cache/ravelmoor"},
             // A relative base is to be ignored, not resolved against the
             // working directory, wherever a host started us.
             Case{"cache", "/home/u", "/home/u/.cache/ravelmoor"},
             Case{"cache", nullptr, std::nullopt},
             Case{nullptr, "home/u", std::nullopt},
             Case{nullptr, "", std::nullopt},
             Case{nullptr, nullptr, std::nullopt},
         }) {
        const ScopedVariable xdg("XDG_CACHE_HOME", c.xdg_cache_home);
        const ScopedVariable home("HOME", c.home);
        const std::optional<gfx::KeptSurfaces> cache = user_cache();
        const std::string shown = std::string(c.xdg_cache_home ? c.xdg_cache_home : "(unset)") +
                                  ", " + (c.home ? c.home : "(unset)");
        // Stops the test on a mismatch, because the comparison below dereferences c.folder
        // whenever a cache came back.
        ASSERT_EQ(cache.has_value(), c.folder.has_value()) << shown;
        if (cache) {
            EXPECT_EQ(cache->folder.string(), *c.folder) << shown;
        }
    }
}

}  // namespace
}  // namespace ravelmoor
