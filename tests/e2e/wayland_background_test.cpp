// The desktop's background in a Wayland session (--root), under a headless
// sway whose pictures grim takes: the ride under every window on every
// output, what ends it, and a compositor without the layer shell.

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "e2e/headless_sway.h"
#include "e2e/process.h"
#include "e2e/sandbox.h"
#include "e2e/test_host.h"
#include "e2e/unix_socket.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;

// The share of the picture's pixels that its commonest colour takes.
double commonest_colour_share(const Picture& picture) {
    std::map<std::uint32_t, std::size_t> counts;
    for (const std::uint32_t pixel : picture.pixels) ++counts[pixel];
    std::size_t most = 0;
    for (const auto& [colour, count] : counts) most = std::max(most, count);
    return picture.pixels.empty()
               ? 0.0
               : static_cast<double>(most) / static_cast<double>(picture.pixels.size());
}

// The share of the picture's aligned 2 × 2 blocks whose four pixels are one
// colour: all of them when a picture drawn at half the size was scaled up
// to the output's pixels, few when it was drawn at their size.
double flat_block_share(const Picture& picture) {
    std::size_t flat = 0;
    std::size_t blocks = 0;
    for (int y = 0; y + 1 < picture.height; y += 2) {
        for (int x = 0; x + 1 < picture.width; x += 2) {
            const std::uint32_t first = picture.at(x, y);
            flat += first == picture.at(x + 1, y) && first == picture.at(x, y + 1) &&
                    first == picture.at(x + 1, y + 1);
            ++blocks;
        }
    }
    return blocks == 0 ? 0.0 : static_cast<double>(flat) / static_cast<double>(blocks);
}

// Whether output `name` shows the ride, and shows it moving: two pictures a
// moment apart, each with detail in every quarter, that differ. Polled for
// up to `timeout`.
bool shows_the_ride_moving(const HeadlessSway& sway, const std::string& name,
                           std::chrono::milliseconds timeout) {
    std::optional<Picture> before;
    return wait_until(
        [&] {
            Picture now = sway.picture(name);
            if (!covered_by_a_picture(now)) {
                before.reset();
                return false;
            }
            const bool moved = before && before->pixels != now.pixels;
            before = std::move(now);
            return moved;
        },
        timeout, 100ms);
}

// A saver on the desktop's background, as a session's configuration starts it.
Process start_background(const ProgramSandbox& sandbox, const HeadlessSway& sway) {
    return Process(sandbox.command({"--root"}), sway.options());
}

// The ride under a window, on an output added while it runs, until a signal.
TEST(WaylandBackgroundTest, RideIsTheBackgroundUnderWindowsOnEveryOutput) {
    if (!HeadlessSway::pictures_available()) {
        GTEST_SKIP() << "needs sway, grim and foot, and root to run sway as nobody";
    }
    const ProgramSandbox sandbox(Painting::Generated);
    HeadlessSway sway;
    Process saver = start_background(sandbox, sway);
    ASSERT_TRUE(shows_the_ride_moving(sway, "HEADLESS-1", 30s)) << saver.wait(1s).err;

    {
        // A window opened over it is drawn whole, above the ride: sway tiles
        // a lone window over the whole output, and a terminal is nearly all
        // its own background colour.
        ProcessOptions options = sway.options();
        options.env["HOME"] = sandbox.dir().string();
        Process terminal({"foot"}, options);
        ASSERT_TRUE(sway.has_window_of(terminal.pid(), 30s)) << "foot showed no window";
        EXPECT_TRUE(wait_until(
            [&] { return commonest_colour_share(sway.picture("HEADLESS-1")) > 0.9; }, 20s, 100ms))
            << "the ride shows through the window";
        terminal.send(SIGTERM);
        terminal.wait(10s);
    }
    // Closed, the ride shows again and moves on.
    EXPECT_TRUE(shows_the_ride_moving(sway, "HEADLESS-1", 30s));

    // An output added while it runs gets a picture of its own, at its size.
    ASSERT_EQ(sway.message({"create_output"}).status, 0);
    ASSERT_EQ(
        sway.message({"output", "HEADLESS-2", "resolution", "800x600", "position", "1280", "0"})
            .status,
        0);
    EXPECT_TRUE(shows_the_ride_moving(sway, "HEADLESS-2", 30s));
    EXPECT_EQ(sway.picture("HEADLESS-2").width, 800);
    EXPECT_TRUE(shows_the_ride_moving(sway, "HEADLESS-1", 30s));

    // At scale 2 the output's pixels stay 800 × 600, and the ride is drawn
    // at all of them, not at the 400 × 300 the compositor lays out.
    ASSERT_EQ(sway.message({"output", "HEADLESS-2", "scale", "2"}).status, 0);
    EXPECT_TRUE(wait_until(
        [&] {
            const Picture picture = sway.picture("HEADLESS-2");
            return picture.width == 800 && covered_by_a_picture(picture) &&
                   flat_block_share(picture) < 0.5;
        },
        30s, 100ms))
        << "drawn at the output's layout size, not its pixels";
    EXPECT_TRUE(shows_the_ride_moving(sway, "HEADLESS-2", 30s));

    // An output that goes takes its surface with it; the others ride on, and
    // it gets a picture again when it comes back.
    ASSERT_EQ(sway.message({"output", "HEADLESS-2", "disable"}).status, 0);
    EXPECT_TRUE(shows_the_ride_moving(sway, "HEADLESS-1", 30s));
    ASSERT_TRUE(saver.running()) << saver.wait(1s).err;
    ASSERT_EQ(sway.message({"output", "HEADLESS-2", "enable"}).status, 0);
    EXPECT_TRUE(shows_the_ride_moving(sway, "HEADLESS-2", 30s));

    saver.send(SIGTERM);
    const ProcessResult result = saver.wait(10s);
    EXPECT_TRUE(exited_with(result, 0)) << result.err;
    EXPECT_EQ(result.err, "");
}

// Input never ends the background; what does, and with which status.
TEST(WaylandBackgroundTest, SignalsEndItQuietlyAndALostCompositorWithStatusOne) {
    if (!HeadlessSway::pictures_available()) {
        GTEST_SKIP() << "needs sway, grim and foot, and root to run sway as nobody";
    }
    const ProgramSandbox sandbox(Painting::Generated);
    struct Case {
        std::string name;
        std::function<void(HeadlessSway&, Process&)> end;
        int status;
        std::string err;
    };
    const auto signal = [](int number) {
        return [number](HeadlessSway&, Process& saver) { saver.send(number); };
    };
    const Case cases[] = {
        {"SIGTERM", signal(SIGTERM), 0, ""},
        {"SIGINT", signal(SIGINT), 0, ""},
        {"SIGHUP", signal(SIGHUP), 0, ""},
        {"compositor killed", [](HeadlessSway& sway, Process&) { sway.kill_server(); }, 1,
         "ravelmoor: lost the display\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HeadlessSway sway;
        Process saver = start_background(sandbox, sway);
        ASSERT_TRUE(shows_the_ride_moving(sway, "HEADLESS-1", 30s)) << saver.wait(1s).err;
        c.end(sway, saver);
        const ProcessResult result = saver.wait(10s);
        EXPECT_FALSE(result.timed_out) << "the saver kept running";
        EXPECT_TRUE(exited_with(result, c.status)) << result.err;
        EXPECT_EQ(result.err, c.err);
    }
}

// A compositor of the test's own that speaks just enough of the protocol to
// list its globals and answer round trips: GNOME's, say, which has no layer
// shell.
class ListingCompositor {
  public:
    ListingCompositor(std::filesystem::path path, std::vector<std::string> globals)
        : path_(std::move(path)), globals_(std::move(globals)) {
        fd_ = listening_socket(path_);
        server_ = std::thread([this] {
            while (!stopping_) {
                const int client = accept(fd_, nullptr, nullptr);
                if (client < 0) continue;
                serve(client);
                close(client);
            }
        });
    }
    ~ListingCompositor() {
        stopping_ = true;
        shutdown(fd_, SHUT_RDWR);
        server_.join();
        close(fd_);
        std::filesystem::remove(path_);
    }
    ListingCompositor(const ListingCompositor&) = delete;
    ListingCompositor& operator=(const ListingCompositor&) = delete;

  private:
    // Messages are 32-bit words in the machine's order: the object, then the
    // size in bytes (high half) and the opcode, then the arguments.
    static void put(std::vector<std::uint32_t>& out, std::uint32_t object, std::uint32_t opcode,
                    const std::vector<std::uint32_t>& arguments) {
        out.push_back(object);
        out.push_back(static_cast<std::uint32_t>((8 + 4 * arguments.size()) << 16) | opcode);
        out.insert(out.end(), arguments.begin(), arguments.end());
    }

    // Answers wl_display's sync (opcode 0) with its callback's done and the
    // id's release, and get_registry (opcode 1) with a global event per
    // interface; every other request is taken and ignored.
    void serve(int client) const {
        std::vector<std::uint8_t> held;
        std::uint8_t chunk[4096];
        for (;;) {
            const ssize_t count = recv(client, chunk, sizeof chunk, 0);
            if (count <= 0) return;
            held.insert(held.end(), chunk, chunk + static_cast<std::size_t>(count));
            std::vector<std::uint32_t> out;
            while (held.size() >= 8) {
                std::uint32_t header[2];
                std::memcpy(header, held.data(), sizeof header);
                const std::size_t size = header[1] >> 16;
                if (size < 8 || held.size() < size) break;
                std::uint32_t new_id = 0;
                if (size >= 12) std::memcpy(&new_id, held.data() + 8, 4);
                if (header[0] == 1 && (header[1] & 0xFFFF) == 0) {
                    put(out, new_id, 0, {1});
                    put(out, 1, 1, {new_id});
                } else if (header[0] == 1 && (header[1] & 0xFFFF) == 1) {
                    std::uint32_t name = 1;
                    for (const std::string& interface : globals_) {
                        // A string: its length with the NUL, then its bytes
                        // padded to whole words.
                        std::vector<std::uint32_t> arguments{name++};
                        arguments.push_back(static_cast<std::uint32_t>(interface.size() + 1));
                        std::string padded = interface;
                        padded.resize((interface.size() + 4) / 4 * 4, '\0');
                        for (std::size_t at = 0; at < padded.size(); at += 4) {
                            std::uint32_t word = 0;
                            std::memcpy(&word, padded.data() + at, 4);
                            arguments.push_back(word);
                        }
                        arguments.push_back(1);
                        put(out, new_id, 0, arguments);
                    }
                }
                held.erase(held.begin(), held.begin() + static_cast<std::ptrdiff_t>(size));
            }
            if (!out.empty()) {
                [[maybe_unused]] const ssize_t sent =
                    send(client, out.data(), out.size() * 4, MSG_NOSIGNAL);
            }
        }
    }

    std::filesystem::path path_;
    std::vector<std::string> globals_;
    int fd_ = -1;
    std::atomic<bool> stopping_ = false;
    std::thread server_;
};

// A compositor of the test's own for one layer surface, which holds every
// buffer attached to it until the test releases it and asks for a frame only
// when the test says: enough of the protocol for a client that draws through
// wl_shm, and a record of the buffer each commit showed.
class HoldingCompositor {
  public:
    static constexpr int WIDTH = 320;
    static constexpr int HEIGHT = 180;

    explicit HoldingCompositor(std::filesystem::path path) : path_(std::move(path)) {
        fd_ = listening_socket(path_);
        server_ = std::thread([this] {
            while (!stopping_) {
                const int accepted = accept(fd_, nullptr, nullptr);
                if (accepted < 0) continue;
                {
                    const std::lock_guard lock(mutex_);
                    client_ = accepted;
                }
                serve();
                const std::lock_guard lock(mutex_);
                close(client_);
                client_ = -1;
                objects_.clear();
            }
        });
    }
    ~HoldingCompositor() {
        stopping_ = true;
        shutdown(fd_, SHUT_RDWR);
        {
            const std::lock_guard lock(mutex_);
            if (client_ >= 0) shutdown(client_, SHUT_RDWR);
        }
        server_.join();
        close(fd_);
        std::filesystem::remove(path_);
    }
    HoldingCompositor(const HoldingCompositor&) = delete;
    HoldingCompositor& operator=(const HoldingCompositor&) = delete;

    // The buffer each commit with a buffer showed, in order.
    std::vector<std::uint32_t> commits() const {
        const std::lock_guard lock(mutex_);
        return commits_;
    }

    // Hands `buffer` back to the client (wl_buffer.release).
    void release(std::uint32_t buffer) {
        const std::lock_guard lock(mutex_);
        send_message(buffer, 0, {});
    }

    // Answers the frame callback of the last commit (wl_callback.done).
    void ask_frame() {
        const std::lock_guard lock(mutex_);
        if (frame_callback_ == 0) return;
        send_message(frame_callback_, 0, {0});
        send_message(1, 1, {frame_callback_});
        frame_callback_ = 0;
    }

  private:
    // Called with mutex_ held.
    void send_message(std::uint32_t object, std::uint32_t opcode,
                      const std::vector<std::uint32_t>& arguments) const {
        std::vector<std::uint32_t> words{
            object, static_cast<std::uint32_t>(8 + 4 * arguments.size()) << 16 | opcode};
        words.insert(words.end(), arguments.begin(), arguments.end());
        [[maybe_unused]] const ssize_t sent =
            send(client_, words.data(), words.size() * 4, MSG_NOSIGNAL);
    }

    static std::vector<std::uint32_t> string_words(const std::string& text) {
        std::vector<std::uint32_t> words{static_cast<std::uint32_t>(text.size() + 1)};
        std::string padded = text;
        padded.resize((text.size() + 4) / 4 * 4, '\0');
        for (std::size_t at = 0; at < padded.size(); at += 4) {
            std::uint32_t word = 0;
            std::memcpy(&word, padded.data() + at, 4);
            words.push_back(word);
        }
        return words;
    }

    // One request: its object's interface, its opcode and its argument words.
    // The file descriptor of wl_shm.create_pool travels beside the bytes and
    // is dropped with them, as recv takes no ancillary data.
    void handle(const std::string& interface, std::uint32_t opcode,
                const std::vector<std::uint32_t>& words) {
        const std::lock_guard lock(mutex_);
        const auto word = [&](std::size_t index) {
            return index < words.size() ? words[index] : 0;
        };
        if (interface == "wl_display" && opcode == 0) {  // sync
            send_message(word(0), 0, {0});
            send_message(1, 1, {word(0)});
        } else if (interface == "wl_display" && opcode == 1) {  // get_registry
            objects_[word(0)] = "wl_registry";
            const char* globals[] = {"wl_compositor", "wl_shm", "zwlr_layer_shell_v1", "wl_output"};
            std::uint32_t name = 1;
            for (const char* global : globals) {
                std::vector<std::uint32_t> arguments{name++};
                for (const std::uint32_t part : string_words(global)) arguments.push_back(part);
                arguments.push_back(1);
                send_message(word(0), 0, arguments);
            }
        } else if (interface == "wl_registry" && opcode == 0) {  // bind
            // name, the interface as a string, its version, the new id
            const std::uint32_t length = word(1);
            const std::size_t string_words_count = (length + 3) / 4;
            std::string bound(reinterpret_cast<const char*>(words.data() + 2),
                              length > 0 ? length - 1 : 0);
            objects_[word(2 + string_words_count + 1)] = bound;
        } else if (interface == "wl_compositor" && opcode == 0) {
            objects_[word(0)] = "wl_surface";
        } else if (interface == "wl_shm" && opcode == 0) {
            objects_[word(0)] = "wl_shm_pool";
        } else if (interface == "wl_shm_pool" && opcode == 0) {
            objects_[word(0)] = "wl_buffer";
        } else if (interface == "zwlr_layer_shell_v1" && opcode == 0) {
            objects_[word(0)] = "zwlr_layer_surface_v1";
            layer_surface_ = word(0);
        } else if (interface == "wl_surface" && opcode == 1) {  // attach
            attached_ = word(0);
        } else if (interface == "wl_surface" && opcode == 3) {  // frame
            objects_[word(0)] = "wl_callback";
            frame_asked_ = word(0);
        } else if (interface == "wl_surface" && opcode == 6) {  // commit
            if (!configured_) {
                configured_ = true;
                send_message(layer_surface_, 0, {1, WIDTH, HEIGHT});
            }
            if (attached_ != 0) commits_.push_back(attached_);
            attached_ = 0;
            if (frame_asked_ != 0) frame_callback_ = frame_asked_;
            frame_asked_ = 0;
        }
    }

    void serve() {
        std::vector<std::uint8_t> held;
        std::uint8_t chunk[4096];
        for (;;) {
            const ssize_t count = recv(client_, chunk, sizeof chunk, 0);
            if (count <= 0) return;
            held.insert(held.end(), chunk, chunk + static_cast<std::size_t>(count));
            while (held.size() >= 8) {
                std::uint32_t header[2];
                std::memcpy(header, held.data(), sizeof header);
                const std::size_t size = header[1] >> 16;
                if (size < 8 || held.size() < size) break;
                std::vector<std::uint32_t> words((size - 8) / 4);
                // A request without arguments has no words to copy, and an
                // empty vector's data() may be null, which memcpy never takes.
                if (!words.empty()) std::memcpy(words.data(), held.data() + 8, size - 8);
                std::string interface;
                {
                    const std::lock_guard lock(mutex_);
                    interface = header[0] == 1 ? "wl_display" : objects_[header[0]];
                }
                handle(interface, header[1] & 0xFFFF, words);
                held.erase(held.begin(), held.begin() + static_cast<std::ptrdiff_t>(size));
            }
        }
    }

    std::filesystem::path path_;
    int fd_ = -1;
    std::atomic<bool> stopping_ = false;
    mutable std::mutex mutex_;
    int client_ = -1;
    std::map<std::uint32_t, std::string> objects_;
    std::uint32_t layer_surface_ = 0;
    bool configured_ = false;
    std::uint32_t attached_ = 0;
    std::uint32_t frame_asked_ = 0;
    std::uint32_t frame_callback_ = 0;
    std::vector<std::uint32_t> commits_;
    std::thread server_;
};

// Two buffers, and never one the compositor still holds: whichever it hands
// back is the one drawn next, nothing is drawn while it holds both, and
// nothing before it asks for a frame.
TEST(WaylandBackgroundTest, NeverDrawsIntoABufferTheCompositorHolds) {
    const ProgramSandbox sandbox(Painting::Generated);
    const TemporaryDirectory runtime;
    HoldingCompositor compositor(runtime.path() / "wayland-holding");
    ProcessOptions options = without_display();
    options.env["XDG_RUNTIME_DIR"] = runtime.path().string();
    options.env["WAYLAND_DISPLAY"] = "wayland-holding";
    Process saver(sandbox.command({"--root"}), options);
    const auto commits_reach_within = [&](std::size_t count, std::chrono::milliseconds limit) {
        return wait_until([&] { return compositor.commits().size() >= count; }, limit, 5ms);
    };
    const auto commits_reach = [&](std::size_t count) { return commits_reach_within(count, 30s); };
    ASSERT_TRUE(commits_reach(1)) << saver.wait(1s).err;
    const std::uint32_t first = compositor.commits()[0];
    compositor.ask_frame();
    ASSERT_TRUE(commits_reach(2)) << saver.wait(1s).err;
    const std::uint32_t second = compositor.commits()[1];
    EXPECT_NE(second, first) << "drew into the buffer the compositor held";
    // Both held: a frame asked for now waits for a buffer. The second comes
    // back first, so it is drawn next, then the first.
    compositor.ask_frame();
    compositor.release(second);
    ASSERT_TRUE(commits_reach(3)) << saver.wait(1s).err;
    EXPECT_EQ(compositor.commits()[2], second);
    compositor.release(first);
    compositor.ask_frame();
    ASSERT_TRUE(commits_reach(4)) << saver.wait(1s).err;
    EXPECT_EQ(compositor.commits()[3], first);
    // A buffer free but no frame asked for: nothing is drawn. Fifteen of the
    // saver's ticks give it every chance to.
    compositor.release(second);
    EXPECT_FALSE(commits_reach_within(5, 500ms)) << "drew a frame nobody asked for";
    saver.send(SIGTERM);
    const ProcessResult result = saver.wait(10s);
    EXPECT_TRUE(exited_with(result, 0)) << result.err;
}

// A compositor that lacks what the background needs is one line naming it.
TEST(WaylandBackgroundTest, CompositorWithoutWhatItNeedsIsOneLine) {
    const ProgramSandbox sandbox(Painting::Generated);
    const TemporaryDirectory runtime;
    struct Case {
        std::string name;
        std::vector<std::string> globals;
        std::string err;
    };
    const Case cases[] = {
        {"no layer shell (GNOME's)",
         {"wl_compositor", "wl_shm", "wl_output", "xdg_wm_base"},
         "ravelmoor: --root on Wayland needs a compositor with the layer shell "
         "(zwlr_layer_shell_v1), and this one offers none\n"},
        {"no shared memory",
         {"wl_compositor", "zwlr_layer_shell_v1", "wl_output"},
         "ravelmoor: --root on Wayland needs a compositor with wl_compositor and wl_shm, and "
         "this one lacks them\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ListingCompositor compositor(runtime.path() / "wayland-listing", c.globals);
        ProcessOptions options = without_display();
        options.env["XDG_RUNTIME_DIR"] = runtime.path().string();
        options.env["WAYLAND_DISPLAY"] = "wayland-listing";
        const ProcessResult result = sandbox.run({"--root"}, options, 15s);
        EXPECT_TRUE(exited_with(result, 1)) << "ended by signal " << result.signal;
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, c.err);
    }
}

}  // namespace
}  // namespace e2e
