#include "platform/wayland_background.h"

#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>
#include <array>
#include <cassert>
#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "layer-shell-background-client.h"
#include "platform/connection_watch.h"
#include "platform/environment.h"
#include "platform/wayland_link.h"

namespace ravelmoor {

namespace {

// The versions asked for: wl_surface's buffer scale needs the compositor's
// 3, damage in buffer pixels its 4; an output's scale and the end of its
// description need 2, releasing it 3. Lower ones still serve, with less.
constexpr std::uint32_t COMPOSITOR_VERSION = 4;
constexpr std::uint32_t OUTPUT_VERSION = 3;

// The largest buffer side taken from a compositor: beyond any monitor, and
// two buffers of it still fit the int32 sizes wl_shm speaks in.
constexpr int LARGEST_SIDE = 16384;

// Compositors and their users tell a wallpaper's layer by this name.
constexpr const char* LAYER_NAMESPACE = "wallpaper";

const char* LOST = "lost the display";

[[noreturn]] void throw_lost() { throw std::runtime_error(LOST); }

// A wl_shm buffer and the memory behind it, which this process maps too.
struct Buffer {
    wl_buffer* buffer = nullptr;
    void* pixels = MAP_FAILED;
    std::size_t bytes = 0;
    int width = 0;
    int height = 0;
    // Between its commit and the compositor's release: never drawn into then.
    bool held = false;

    Buffer() = default;
    Buffer(const Buffer&) = delete;
    Buffer& operator=(const Buffer&) = delete;
    ~Buffer() {
        if (buffer != nullptr) wl_buffer_destroy(buffer);
        if (pixels != MAP_FAILED) munmap(pixels, bytes);
    }
};

void on_buffer_release(void* data, wl_buffer*) { static_cast<Buffer*>(data)->held = false; }

const wl_buffer_listener BUFFER_LISTENER = {on_buffer_release};

// A buffer of `width` × `height` opaque pixels in memory of its own: each
// buffer's own file, so one resized never moves another's pixels.
std::unique_ptr<Buffer> make_buffer(wl_shm* shm, int width, int height) {
    const int stride = width * 4;
    auto made = std::make_unique<Buffer>();
    made->width = width;
    made->height = height;
    made->bytes = static_cast<std::size_t>(stride) * static_cast<std::size_t>(height);
    const int fd = memfd_create("ravelmoor-background", MFD_CLOEXEC);
    if (fd < 0) {
        throw std::runtime_error(std::string("cannot make a buffer for the background: ") +
                                 std::strerror(errno));
    }
    if (ftruncate(fd, static_cast<off_t>(made->bytes)) != 0) {
        const int error = errno;
        close(fd);
        throw std::runtime_error(std::string("cannot make a buffer for the background: ") +
                                 std::strerror(error));
    }
    made->pixels = mmap(nullptr, made->bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (made->pixels == MAP_FAILED) {
        const int error = errno;
        close(fd);
        throw std::runtime_error(std::string("cannot map a buffer for the background: ") +
                                 std::strerror(error));
    }
    wl_shm_pool* pool = wl_shm_create_pool(shm, fd, static_cast<std::int32_t>(made->bytes));
    made->buffer =
        wl_shm_pool_create_buffer(pool, 0, width, height, stride, WL_SHM_FORMAT_XRGB8888);
    // The buffer keeps the pool's memory; the compositor has its own mapping.
    wl_shm_pool_destroy(pool);
    close(fd);
    wl_buffer_add_listener(made->buffer, &BUFFER_LISTENER, made.get());
    return made;
}

// One output's background surface.
struct Layer {
    std::uint64_t id = 0;
    wl_surface* surface = nullptr;
    zwlr_layer_surface_v1* layer_surface = nullptr;
    // The compositor's last configure, in the output's logical pixels, and
    // whether it still wants its acknowledgement.
    std::uint32_t logical_width = 0;
    std::uint32_t logical_height = 0;
    std::optional<std::uint32_t> unacknowledged;
    bool configured = false;
    // The output's scale, as last described in full.
    int scale = 1;
    // The surface's size in pixels as the listing and the scene know it.
    int width = 0;
    int height = 0;
    // The scale the buffers are drawn for, which the compositor is told.
    int drawn_scale = 1;
    std::array<std::unique_ptr<Buffer>, 2> buffers;
    std::size_t drawing = 0;  // the buffer begin_frame gave
    wl_callback* frame_asked = nullptr;
    bool closed = false;

    Layer() = default;
    Layer(const Layer&) = delete;
    Layer& operator=(const Layer&) = delete;
    ~Layer() { close(); }

    // Lets go of everything the compositor knows of it.
    void close() {
        closed = true;
        if (frame_asked != nullptr) wl_callback_destroy(frame_asked);
        frame_asked = nullptr;
        for (auto& buffer : buffers) buffer.reset();
        if (layer_surface != nullptr) zwlr_layer_surface_v1_destroy(layer_surface);
        layer_surface = nullptr;
        if (surface != nullptr) wl_surface_destroy(surface);
        surface = nullptr;
    }

    // The size in pixels the compositor's configure and the scale ask for,
    // or nothing while it is not one a buffer can have.
    std::optional<std::pair<int, int>> wanted_size() const {
        if (!configured) return std::nullopt;
        const std::uint64_t pixels_wide =
            std::uint64_t{logical_width} * static_cast<unsigned>(scale);
        const std::uint64_t pixels_high =
            std::uint64_t{logical_height} * static_cast<unsigned>(scale);
        if (pixels_wide == 0 || pixels_high == 0 || pixels_wide > LARGEST_SIDE ||
            pixels_high > LARGEST_SIDE) {
            return std::nullopt;
        }
        return std::pair{static_cast<int>(pixels_wide), static_cast<int>(pixels_high)};
    }
};

// A wl_output global, and the surface on it.
struct Head {
    std::uint32_t name = 0;  // the registry's
    std::uint32_t version = 0;
    wl_output* output = nullptr;
    int scale = 1;  // told, until the description's end
    std::shared_ptr<Layer> layer;

    Head() = default;
    Head(const Head&) = delete;
    Head& operator=(const Head&) = delete;
    ~Head() {
        if (layer) layer->close();
        if (output == nullptr) return;
        if (version >= WL_OUTPUT_RELEASE_SINCE_VERSION) {
            wl_output_release(output);
        } else {
            wl_output_destroy(output);
        }
    }
};

}  // namespace

struct WaylandBackground::State {
    wl_display* display = nullptr;
    wl_registry* registry = nullptr;
    wl_compositor* compositor = nullptr;
    std::uint32_t compositor_version = 0;
    wl_shm* shm = nullptr;
    zwlr_layer_shell_v1* layer_shell = nullptr;
    std::vector<std::unique_ptr<Head>> heads;
    // As of the last follow_layout; a layer closed since stays here, closed,
    // so that the indices the caller holds keep their meaning.
    std::vector<std::shared_ptr<Layer>> listed;
    std::uint64_t next_id = 1;

    State() = default;
    State(const State&) = delete;
    State& operator=(const State&) = delete;
    ~State() {
        listed.clear();
        heads.clear();
        if (layer_shell != nullptr) zwlr_layer_shell_v1_destroy(layer_shell);
        if (shm != nullptr) wl_shm_destroy(shm);
        if (compositor != nullptr) wl_compositor_destroy(compositor);
        if (registry != nullptr) wl_registry_destroy(registry);
        if (display != nullptr) wl_display_disconnect(display);
    }

    void check_connection() const {
        if (wl_display_get_error(display) != 0) throw_lost();
    }

    // Sends what is queued; a full socket keeps the rest for the next time.
    void flush() const {
        if (wl_display_flush(display) < 0 && errno != EAGAIN) throw_lost();
    }

    // Reads and handles what the compositor sent, waiting at most `wait`
    // for something to arrive; whether anything did.
    bool read_events(std::chrono::milliseconds wait) {
        while (wl_display_prepare_read(display) != 0) {
            if (wl_display_dispatch_pending(display) < 0) throw_lost();
        }
        if (wl_display_flush(display) < 0 && errno != EAGAIN) {
            wl_display_cancel_read(display);
            throw_lost();
        }
        pollfd watched{wl_display_get_fd(display), POLLIN, 0};
        int ready = 0;
        do {
            ready = poll(&watched, 1, static_cast<int>(wait.count()));
        } while (ready < 0 && errno == EINTR);
        if (ready <= 0) {
            wl_display_cancel_read(display);
            return false;
        }
        if (wl_display_read_events(display) < 0) throw_lost();
        if (wl_display_dispatch_pending(display) < 0) throw_lost();
        return true;
    }

    // Waits until the compositor has handled every request sent so far, for
    // at most `limit`.
    void round_trip(std::chrono::milliseconds limit) {
        bool done = false;
        static const wl_callback_listener DONE = {
            [](void* data, wl_callback* callback, std::uint32_t) {
                *static_cast<bool*>(data) = true;
                wl_callback_destroy(callback);
            }};
        wl_callback* callback = wl_display_sync(display);
        wl_callback_add_listener(callback, &DONE, &done);
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (!done) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0 || !read_events(left)) {
                if (done) break;
                // The callback's listener must not outlive `done`.
                wl_callback_destroy(callback);
                throw std::runtime_error("the Wayland compositor did not answer within " +
                                         seconds_text(limit));
            }
        }
    }

    // Gives the output its surface on the background layer: anchored to
    // every edge so that the compositor sizes it to the whole output, under
    // panels too (exclusive zone -1), and never taking the keyboard.
    void open_layer(Head& head) {
        auto layer = std::make_shared<Layer>();
        layer->id = next_id++;
        layer->scale = head.scale;
        layer->surface = wl_compositor_create_surface(compositor);
        layer->layer_surface = zwlr_layer_shell_v1_get_layer_surface(
            layer_shell, layer->surface, head.output, ZWLR_LAYER_SHELL_V1_LAYER_BACKGROUND,
            LAYER_NAMESPACE);
        static const zwlr_layer_surface_v1_listener LAYER_LISTENER = {
            [](void* data, zwlr_layer_surface_v1*, std::uint32_t serial, std::uint32_t width,
               std::uint32_t height) {
                auto* configured = static_cast<Layer*>(data);
                configured->logical_width = width;
                configured->logical_height = height;
                configured->unacknowledged = serial;
                configured->configured = true;
            },
            // The compositor will not show it again (its output went, say).
            [](void* data, zwlr_layer_surface_v1*) { static_cast<Layer*>(data)->close(); }};
        zwlr_layer_surface_v1_add_listener(layer->layer_surface, &LAYER_LISTENER, layer.get());
        zwlr_layer_surface_v1_set_size(layer->layer_surface, 0, 0);
        zwlr_layer_surface_v1_set_anchor(
            layer->layer_surface,
            ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP | ZWLR_LAYER_SURFACE_V1_ANCHOR_BOTTOM |
                ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT | ZWLR_LAYER_SURFACE_V1_ANCHOR_RIGHT);
        zwlr_layer_surface_v1_set_exclusive_zone(layer->layer_surface, -1);
        zwlr_layer_surface_v1_set_keyboard_interactivity(
            layer->layer_surface, ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_NONE);
        // Without a buffer: the compositor answers with the surface's size.
        wl_surface_commit(layer->surface);
        head.layer = std::move(layer);
    }

    void add_output(std::uint32_t name, std::uint32_t version) {
        auto head = std::make_unique<Head>();
        head->name = name;
        head->version = std::min(version, OUTPUT_VERSION);
        head->output = static_cast<wl_output*>(
            wl_registry_bind(registry, name, &wl_output_interface, head->version));
        static const wl_output_listener OUTPUT_LISTENER = {
            [](void*, wl_output*, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
               std::int32_t, const char*, const char*, std::int32_t) {},
            [](void*, wl_output*, std::uint32_t, std::int32_t, std::int32_t, std::int32_t) {},
            // The description is complete: its scale holds from here.
            [](void* data, wl_output*) {
                auto* described = static_cast<Head*>(data);
                if (described->layer) described->layer->scale = described->scale;
            },
            [](void* data, wl_output*, std::int32_t factor) {
                static_cast<Head*>(data)->scale = std::clamp(factor, 1, 8);
            },
            [](void*, wl_output*, const char*) {}, [](void*, wl_output*, const char*) {}};
        wl_output_add_listener(head->output, &OUTPUT_LISTENER, head.get());
        if (layer_shell != nullptr && compositor != nullptr) open_layer(*head);
        heads.push_back(std::move(head));
    }

    void remove_global(std::uint32_t name) {
        std::erase_if(heads,
                      [name](const std::unique_ptr<Head>& head) { return head->name == name; });
    }

    void add_global(std::uint32_t name, std::string_view interface, std::uint32_t version) {
        if (interface == wl_compositor_interface.name && compositor == nullptr) {
            compositor_version = std::min(version, COMPOSITOR_VERSION);
            compositor = static_cast<wl_compositor*>(
                wl_registry_bind(registry, name, &wl_compositor_interface, compositor_version));
        } else if (interface == wl_shm_interface.name && shm == nullptr) {
            shm = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
        } else if (interface == zwlr_layer_shell_v1_interface.name && layer_shell == nullptr) {
            layer_shell = static_cast<zwlr_layer_shell_v1*>(
                wl_registry_bind(registry, name, &zwlr_layer_shell_v1_interface, 1));
        } else if (interface == wl_output_interface.name) {
            add_output(name, version);
        }
    }

    // Whether the surfaces ready to draw are those listed.
    bool listing_current() const {
        std::size_t ready = 0;
        for (const auto& head : heads) {
            if (!head->layer || head->layer->closed || !head->layer->wanted_size()) continue;
            if (ready >= listed.size() || listed[ready] != head->layer) return false;
            ++ready;
        }
        return ready == listed.size();
    }
};

WaylandBackground::WaylandBackground(std::unique_ptr<State> state) : state_(std::move(state)) {}

WaylandBackground::~WaylandBackground() = default;

std::unique_ptr<WaylandBackground> WaylandBackground::open(std::chrono::milliseconds answer_limit) {
    const std::string named = environment_value("WAYLAND_DISPLAY").value_or("wayland-0");
    // A socket that is no compositor gets the same words as in every other
    // mode: libwayland would wait on a silent one without limit, and says
    // nothing of one that answers in something else.
    // It has done its work once it answered, and goes before our connection opens.
    if (const WaylandLink link = WaylandLink::connect(answer_limit); link.refusal()) {
        throw std::runtime_error("no display (cannot connect to WAYLAND_DISPLAY=" + named + ": " +
                                 *link.refusal() + ")");
    }
    // In libwayland's words, as the other modes give them.
    if (named.front() != '/' && !environment_value("XDG_RUNTIME_DIR")) {
        throw std::runtime_error("no display (cannot connect to WAYLAND_DISPLAY=" + named +
                                 ": XDG_RUNTIME_DIR is invalid or not set in the environment.)");
    }
    // libwayland would print its own lines beside ours; the one we throw says it all.
    wl_log_set_handler_client([](const char*, va_list) {});
    auto state = std::make_unique<State>();
    state->display = wl_display_connect(nullptr);
    if (state->display == nullptr) {
        throw std::runtime_error("no display (cannot connect to WAYLAND_DISPLAY=" + named + ": " +
                                 std::strerror(errno) + ")");
    }
    state->registry = wl_display_get_registry(state->display);
    static const wl_registry_listener REGISTRY_LISTENER = {
        [](void* data, wl_registry*, std::uint32_t name, const char* interface,
           std::uint32_t version) {
            static_cast<State*>(data)->add_global(name, interface, version);
        },
        [](void* data, wl_registry*, std::uint32_t name) {
            static_cast<State*>(data)->remove_global(name);
        }};
    wl_registry_add_listener(state->registry, &REGISTRY_LISTENER, state.get());
    // The globals, then what the outputs say of themselves.
    state->round_trip(answer_limit);
    if (state->layer_shell == nullptr) {
        throw std::runtime_error(
            "--root on Wayland needs a compositor with the layer shell (zwlr_layer_shell_v1), "
            "and this one offers none");
    }
    if (state->compositor == nullptr || state->shm == nullptr) {
        throw std::runtime_error(
            "--root on Wayland needs a compositor with wl_compositor and wl_shm, and this one "
            "lacks them");
    }
    // Outputs told before the layer shell was bound have no surface yet.
    for (const auto& head : state->heads) {
        if (!head->layer) state->open_layer(*head);
    }
    // The outputs' descriptions, then the surfaces' sizes.
    state->round_trip(answer_limit);
    state->round_trip(answer_limit);
    return std::unique_ptr<WaylandBackground>(new WaylandBackground(std::move(state)));
}

bool WaylandBackground::take_news() {
    State& state = *state_;
    state.check_connection();
    while (state.read_events(std::chrono::milliseconds(0))) {
    }
    state.check_connection();
    return !state.listing_current();
}

void WaylandBackground::follow_layout() {
    State& state = *state_;
    state.listed.clear();
    for (const auto& head : state.heads) {
        Layer* layer = head->layer.get();
        if (layer == nullptr || layer->closed) continue;
        const auto size = layer->wanted_size();
        if (!size) continue;
        // A surface new to the list takes the size it will first be drawn at.
        if (layer->width == 0) {
            layer->width = size->first;
            layer->height = size->second;
            layer->drawn_scale = layer->scale;
        }
        state.listed.push_back(head->layer);
    }
}

std::size_t WaylandBackground::count() const { return state_->listed.size(); }

BackgroundSurface WaylandBackground::surface(std::size_t index) const {
    const Layer& layer = *state_->listed.at(index);
    return {layer.id, layer.width, layer.height};
}

bool WaylandBackground::wants_frame(std::size_t index) const {
    const Layer& layer = *state_->listed.at(index);
    if (layer.closed || layer.frame_asked != nullptr || !layer.wanted_size()) return false;
    return std::any_of(
        layer.buffers.begin(), layer.buffers.end(),
        [](const std::unique_ptr<Buffer>& buffer) { return !buffer || !buffer->held; });
}

bool WaylandBackground::follow_size(std::size_t index) {
    Layer& layer = *state_->listed.at(index);
    const auto size = layer.wanted_size();
    if (!size) return false;
    // The scale may change with the logical size, leaving the pixels as they were.
    layer.drawn_scale = layer.scale;
    if (size->first == layer.width && size->second == layer.height) return false;
    layer.width = size->first;
    layer.height = size->second;
    return true;
}

gfx::SurfaceView WaylandBackground::begin_frame(std::size_t index) {
    State& state = *state_;
    Layer& layer = *state.listed.at(index);
    assert(!layer.closed);
    std::size_t free = 0;
    while (free < layer.buffers.size() && layer.buffers[free] && layer.buffers[free]->held) ++free;
    assert(free < layer.buffers.size());
    std::unique_ptr<Buffer>& buffer = layer.buffers[free];
    if (!buffer || buffer->width != layer.width || buffer->height != layer.height) {
        buffer.reset();
        buffer = make_buffer(state.shm, layer.width, layer.height);
    }
    layer.drawing = free;
    return gfx::SurfaceView(static_cast<std::uint32_t*>(buffer->pixels), buffer->width,
                            buffer->height, buffer->width, gfx::PixelFormat::Opaque);
}

void WaylandBackground::end_frame(std::size_t index) {
    State& state = *state_;
    Layer& layer = *state.listed.at(index);
    Buffer& buffer = *layer.buffers[layer.drawing];
    if (layer.unacknowledged) {
        zwlr_layer_surface_v1_ack_configure(layer.layer_surface, *layer.unacknowledged);
        layer.unacknowledged.reset();
    }
    if (state.compositor_version >= WL_SURFACE_SET_BUFFER_SCALE_SINCE_VERSION) {
        wl_surface_set_buffer_scale(layer.surface, layer.drawn_scale);
    }
    wl_surface_attach(layer.surface, buffer.buffer, 0, 0);
    if (state.compositor_version >= WL_SURFACE_DAMAGE_BUFFER_SINCE_VERSION) {
        wl_surface_damage_buffer(layer.surface, 0, 0, buffer.width, buffer.height);
    } else {
        wl_surface_damage(layer.surface, 0, 0, INT32_MAX, INT32_MAX);
    }
    static const wl_callback_listener FRAME_WANTED = {
        [](void* data, wl_callback* callback, std::uint32_t) {
            auto* asked = static_cast<Layer*>(data);
            wl_callback_destroy(callback);
            asked->frame_asked = nullptr;
        }};
    layer.frame_asked = wl_surface_frame(layer.surface);
    wl_callback_add_listener(layer.frame_asked, &FRAME_WANTED, &layer);
    wl_surface_commit(layer.surface);
    buffer.held = true;
    state.flush();
}

}  // namespace ravelmoor
