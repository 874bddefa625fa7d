/*
 * Keeps a bottom-to-top list of windows, with a map from id into that list, and works out from it
 * whether one window's area is hidden by those above. Each call that reports a change finds the
 * window by id, edits or relinks its list node, and marks the stored questions unanswered if the
 * change could matter. covered() then recomputes only an unanswered question through reckon(),
 * which tries a remembered bare pixel before cutting rectangles. misplacement() looks at the
 * windows below instead and stores nothing.
 */
#include "platform/window_stack.h"

#include <algorithm>
#include <cassert>

namespace ravelmoor {

namespace {

// Beyond this many pieces left uncovered the answer is "not covered": only a
// pathological heap of small windows gets there, and drawing is then the
// safe mistake.
constexpr std::size_t MOST_PIECES = 4096;

// Pushes the parts of `piece` that `cover` leaves onto `left`.
void subtract(const MonitorArea& piece, const MonitorArea& cover, std::vector<MonitorArea>& left) {
    // Right and bottom edges are exclusive. Piece {0,0,100,100} under cover {20,30,50,40} meets it
    // from 20 to 70 across and from 30 to 70 down.
    const int left_edge = std::max(piece.x, cover.x);
    const int right_edge = std::min(piece.x + piece.width, cover.x + cover.width);
    const int top_edge = std::max(piece.y, cover.y);
    const int bottom_edge = std::min(piece.y + piece.height, cover.y + cover.height);
    if (left_edge >= right_edge || top_edge >= bottom_edge) {
        left.push_back(piece);
        return;
    }
    const int piece_bottom = piece.y + piece.height;
    const int piece_right = piece.x + piece.width;
    // The upper and lower strips take the full width and the side strips only the height between
    // them, so no pixel lands in two pieces. The example above leaves {0,0,100,30}, {0,70,100,30},
    // {0,30,20,40} and {70,30,30,40}.
    if (piece.y < top_edge) left.push_back({piece.x, piece.y, piece.width, top_edge - piece.y});
    if (bottom_edge < piece_bottom) {
        left.push_back({piece.x, bottom_edge, piece.width, piece_bottom - bottom_edge});
    }
    if (piece.x < left_edge) {
        left.push_back({piece.x, top_edge, left_edge - piece.x, bottom_edge - top_edge});
    }
    if (right_edge < piece_right) {
        left.push_back({right_edge, top_edge, piece_right - right_edge, bottom_edge - top_edge});
    }
}

bool empty(const MonitorArea& area) { return area.width <= 0 || area.height <= 0; }

// Rectangles that only share an edge do not overlap: {0,0,10,10} and {10,0,10,10} fail on 10 < 10.
bool overlap(const MonitorArea& a, const MonitorArea& b) {
    return !empty(a) && !empty(b) && a.x < b.x + b.width && b.x < a.x + a.width &&
           a.y < b.y + b.height && b.y < a.y + a.height;
}

bool contains(const MonitorArea& area, std::pair<int, int> pixel) {
    return pixel.first >= area.x && pixel.first < area.x + area.width && pixel.second >= area.y &&
           pixel.second < area.y + area.height;
}

// A pixel of `area` that no rectangle of `above` covers, if there is one
// (or the pieces grew past counting).
std::optional<std::pair<int, int>> bare_pixel(const MonitorArea& area,
                                              const std::vector<MonitorArea>& above) {
    // An area without pixels has none bare, so it counts as covered.
    if (empty(area)) return std::nullopt;
    std::vector<MonitorArea> left{area};
    std::vector<MonitorArea> next;
    for (const MonitorArea& cover : above) {
        if (empty(cover)) continue;
        next.clear();
        for (const MonitorArea& piece : left) subtract(piece, cover, next);
        left.swap(next);
        if (left.empty()) return std::nullopt;
        if (left.size() > MOST_PIECES) break;
    }
    if (left.empty()) return std::nullopt;
    // Every piece has a positive size, so its corner is a real pixel. After the early break a
    // cover not yet subtracted may still lie over it; reckon() therefore tests the pixel against
    // all covers before using it again.
    return std::pair{left.front().x, left.front().y};
}

}  // namespace

bool wholly_covered(const MonitorArea& area, const std::vector<MonitorArea>& above) {
    return !bare_pixel(area, above);
}

void WindowStack::changed(bool shown) {
    // A window not shown hides nothing wherever it goes; ours is shown
    // whenever its answer is wanted.
    if (!shown) return;
    // The bare pixel stays, since reckon() may still find it uncovered.
    for (Question& question : questions_) question.answered = false;
}

void WindowStack::move_to(Place place, std::list<Window>::iterator before) {
    // Splicing relinks the node without copying it, so the iterators held in places_ stay valid.
    stack_.splice(before, stack_, place);
}

void WindowStack::created(Id window, const MonitorArea& area) {
    // A window already known (told twice, across reading the stack anew)
    // keeps its place.
    if (knows(window)) return;
    stack_.push_back({.id = window, .area = area});
    places_[window] = std::prev(stack_.end());
}

void WindowStack::destroyed(Id window) { left(window); }

void WindowStack::left(Id window) {
    const auto found = places_.find(window);
    if (found == places_.end()) return;
    // Copied first, because erasing destroys the node and changed() still needs to know whether it
    // was shown.
    const Window gone = *found->second;
    stack_.erase(found->second);
    places_.erase(found);
    changed(gone.shown);
}

void WindowStack::shown(Id window) {
    const auto found = places_.find(window);
    if (found == places_.end()) return;
    found->second->shown = true;
    changed(found->second->shown);
}

void WindowStack::hidden(Id window) {
    const auto found = places_.find(window);
    if (found == places_.end()) return;
    // Taken before the flag is cleared: a shown window that goes away can bare what it hid.
    const bool was_shown = found->second->shown;
    found->second->shown = false;
    changed(was_shown);
}

bool WindowStack::configured(Id window, const MonitorArea& area, Id sibling) {
    const auto found = places_.find(window);
    // An unknown window is ignored and still reported as true; only an unknown sibling asks for a
    // new reading.
    if (found == places_.end()) return true;
    Place place = found->second;
    place->area = area;
    if (sibling == 0) {
        move_to(place, stack_.begin());
    } else {
        const auto below = places_.find(sibling);
        if (below == places_.end()) return false;
        // Inserting before the sibling's successor puts the window directly above the sibling: in
        // A B C, placing A above B gives B A C.
        move_to(place, std::next(below->second));
    }
    changed(place->shown);
    return true;
}

void WindowStack::moved(Id window, const MonitorArea& area) {
    const auto found = places_.find(window);
    // An unchanged area returns early, so facts read again with the same result do not discard
    // stored answers.
    if (found == places_.end() || found->second->area == area) return;
    found->second->area = area;
    changed(found->second->shown);
}

void WindowStack::raised_to_top(Id window) {
    const auto found = places_.find(window);
    if (found == places_.end()) return;
    move_to(found->second, stack_.end());
    changed(found->second->shown);
}

void WindowStack::lowered_to_bottom(Id window) {
    const auto found = places_.find(window);
    if (found == places_.end()) return;
    move_to(found->second, stack_.begin());
    changed(found->second->shown);
}

void WindowStack::set_kind(Id window, WindowKind kind) {
    const auto found = places_.find(window);
    if (found == places_.end() || found->second->kind == kind) return;
    found->second->kind = kind;
    changed(found->second->shown);
}

void WindowStack::clear() {
    stack_.clear();
    places_.clear();
    // The questions outlive the windows; their answers are reckoned again from the stack as it is
    // then.
    for (Question& question : questions_) question.answered = false;
}

std::vector<WindowStack::Id> WindowStack::order() const {
    std::vector<Id> ids;
    ids.reserve(stack_.size());
    for (const Window& window : stack_) ids.push_back(window.id);
    return ids;
}

bool WindowStack::reckon(Question& question) const {
    const auto found = places_.find(question.ours);
    if (found == places_.end()) {
        question.bare.reset();
        return false;
    }
    std::vector<MonitorArea> above;
    for (auto window = std::next(found->second); window != stack_.end(); ++window) {
        if (window->shown && window->kind == WindowKind::Opaque &&
            overlap(window->area, question.area)) {
            above.push_back(window->area);
        }
    }
    // One uncovered pixel is proof enough. If a cover over the left half of {0,0,1920,1080} left
    // (960,0) bare, a small window moving about at x 100 cannot change the answer, and no
    // rectangle is cut.
    if (question.bare && contains(question.area, *question.bare) &&
        std::none_of(above.begin(), above.end(),
                     [&](const MonitorArea& cover) { return contains(cover, *question.bare); })) {
        return false;
    }
    // The largest first: they leave the fewest pieces for the rest to cut.
    std::sort(above.begin(), above.end(), [](const MonitorArea& a, const MonitorArea& b) {
        // Widened before multiplying, as 65535 by 65535 does not fit a 32-bit int.
        return static_cast<long long>(a.width) * a.height >
               static_cast<long long>(b.width) * b.height;
    });
    question.bare = bare_pixel(question.area, above);
    return !question.bare;
}

bool WindowStack::covered(Id ours, const MonitorArea& area) {
    auto question = std::find_if(questions_.begin(), questions_.end(), [&](const Question& asked) {
        return asked.ours == ours && asked.area == area;
    });
    if (question == questions_.end()) {
        // A window of ours is asked about over one area at a time; a new
        // area replaces the old question.
        std::erase_if(questions_, [&](const Question& asked) { return asked.ours == ours; });
        questions_.push_back({.ours = ours,
                              .area = area,
                              .answered = false,
                              .covered = false,
                              .bare = std::nullopt});
        // Erasing and appending invalidate the earlier iterator, so it is taken anew.
        question = std::prev(questions_.end());
    }
    if (!question->answered) {
        question->covered = reckon(*question);
        question->answered = true;
    }
    return question->covered;
}

Misplacement WindowStack::misplacement(Id ours, const MonitorArea& area) const {
    const auto found = places_.find(ours);
    // An unknown window yields no misplacement, so the caller has nothing to repair.
    if (found == places_.end()) return {};
    const Window& window = *found->second;
    Misplacement wrong;
    wrong.show = !window.shown;
    wrong.move = window.area != area;
    // Tested against the wanted area, not the window's present one. See-through windows count
    // here, unlike in reckon(), because they draw too.
    for (auto below = stack_.begin(); below != found->second; ++below) {
        if (below->shown && below->kind != WindowKind::NoPixels && overlap(below->area, area)) {
            wrong.lower = true;
            break;
        }
    }
    return wrong;
}

}  // namespace ravelmoor
