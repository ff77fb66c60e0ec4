/*
 * Moves the player over the world map and decides which target is faced, tapped or opened. Each
 * tick cuts the frame into short steps; a step walks by the held keys, or else along the path a
 * tap laid, and then moves the people. A tap that needs walking leaves a path, a goal and a
 * pending target for later ticks to use up, and arrival opens that target through the same call
 * the space key uses. A pending person is held engaged so that they wait, which is why a target
 * given up goes through clearPending.
 */
#include "world/world_movement.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "world/world_camera.h"
#include "world/world_collision.h"
#include "world/world_frame.h"

namespace zv::world {
namespace {

// A frame one part in a billion over a whole number of steps is still that many steps.
constexpr double kStepCountSlack = 1e-9;
constexpr double kMicrosPerSecond = 1e6;
// Nearer than this the way to a target has no direction worth turning to.
constexpr double kTurnDistance = 1.0;
// A waypoint nearer than this gives the walker no facing.
constexpr double kWaypointFacingDistance = 0.001;
constexpr double kDustMargin = 10.0;

// Needs a vector of non-zero length; each caller rules out the zero vector first.
Point unitOf(Point v) { return v * (1.0 / lengthOf(v)); }

double dotOf(Point a, Point b) { return a.x * b.x + a.y * b.y; }

}  // namespace

FrameSteps frameSteps(double frameSeconds) {
  const double dt = std::isfinite(frameSeconds) ? clampTo(frameSeconds, 0.0, kLongestFrameSeconds) : 0.0;
  // A frame of 0.02 s is 1.2 longest steps, so it becomes two of 0.01 s. A frame of no time rounds
  // up to 0, and the minimum of 1 keeps the division below from dividing by zero.
  const int count = std::max(1, static_cast<int>(std::ceil(dt / kLongestStepSeconds - kStepCountSlack)));
  return FrameSteps{.count = count, .dt = dt / count};
}

Point heldDirection(const std::set<WorldKey>& held) {
  const auto any = [&held](WorldKey a, WorldKey b) { return held.contains(a) || held.contains(b); };
  Point sum{};
  // Both keys of a pair held together count once, so each component ends as −1, 0 or 1.
  if (any(WorldKey::arrowUp, WorldKey::w)) sum.y -= 1.0;
  if (any(WorldKey::arrowDown, WorldKey::s)) sum.y += 1.0;
  if (any(WorldKey::arrowLeft, WorldKey::a)) sum.x -= 1.0;
  if (any(WorldKey::arrowRight, WorldKey::d)) sum.x += 1.0;
  return sum;
}

void driftDust(std::vector<Dust>& dust, Size view, double dt) {
  for (Dust& mote : dust) {
    mote.position = mote.position + mote.velocity * dt;
    if (mote.position.y < -kDustMargin) mote.position.y = view.h + kDustMargin;
    if (mote.position.x < -kDustMargin) {
      // The tests are strict, so a mote put exactly on the margin does not count as outside and is
      // not thrown straight back to the other side.
      mote.position.x = view.w + kDustMargin;
    } else if (mote.position.x > view.w + kDustMargin) {
      mote.position.x = -kDustMargin;
    }
  }
}

void WorldMapTestScreenState::onTick(std::int64_t elapsedUs) {
  if (!zone) return;
  // The first tick has no earlier time to measure from and counts as no time at all.
  const double frameSeconds = lastElapsedUs ? static_cast<double>(elapsedUs - *lastElapsedUs) / kMicrosPerSecond : 0.0;
  lastElapsedUs = elapsedUs;
  const FrameSteps steps = frameSteps(frameSeconds);
  if (!isModal()) {
    // A target opened on the way makes the world modal: the rest of the frame stands still.
    for (int k = 0; k < steps.count && !isModal(); ++k) walkStep(steps.dt);
    updateNearby();
  }
  // Uses the time held by frameSteps, not the raw frame, so after a stall the dust jumps no
  // further than the walkers do. It drifts on while the world is modal.
  driftDust(dust, viewSize, steps.dt * steps.count);
  frameCount.setValue(frameCount.value() + 1);
}

void WorldMapTestScreenState::walkStep(double dt) {
  const Point sum = heldDirection(heldKeys);
  // Opposite keys cancel to the origin and count as no key, so a path laid by a tap is still
  // followed.
  if (sum == Point{}) {
    if (!scene.path.empty()) followPath(dt);
  } else {
    // Walking by key gives up the tap's walk: the person waiting at its end is released before the
    // path and goal go.
    clearPending();
    scene.path.clear();
    scene.goal.reset();
    // Made a unit so that a diagonal is no faster: (1, −1) becomes about (0.71, −0.71), and both
    // ways cover 230 pixels a second.
    const Point direction = unitOf(sum);
    scene.facing = direction;
    scene.position = slideMove(zone->collision, zone->worldSize, scene.position, direction * (kWalkSpeed * dt));
  }
  tickNpcs(dt);
}

void WorldMapTestScreenState::followPath(double dt) {
  if (!zone) return;
  // The distance this step may cover, spent across as many waypoints as it reaches. With 3.8
  // pixels left and a waypoint 1.5 away, the walker lands on it and uses the other 2.3 toward the
  // next, so corners cost no time.
  double budget = kWalkSpeed * dt;
  while (budget > 0.0 && !scene.path.empty()) {
    const Point next = scene.path.front();
    const Point v = next - scene.position;
    const double d = lengthOf(v);
    // The threshold also keeps a waypoint at distance zero from being divided by.
    if (d > kWaypointFacingDistance) scene.facing = v * (1.0 / d);
    if (budget < d) {
      scene.position = slideMove(zone->collision, zone->worldSize, scene.position, v * (budget / d));
      // Ends the step even where slideMove fell short of the full distance; the waypoint stays in
      // front for the next step.
      budget = 0.0;
    } else {
      // Placed on the waypoint itself, so no rounding error builds up along the path.
      scene.position = next;
      scene.path.erase(scene.path.begin());
      budget -= d;
    }
  }
  if (!scene.path.empty()) return;
  scene.goal.reset();
  // The path's end alone is not enough to open the target: it must also be within reach. For a
  // person that is 40 + 64 = 104 pixels.
  if (pending &&
      distanceBetween(scene.position, pending->interactPos(*zone)) <= pending->interactR(*zone) + kFacingMargin) {
    // Emptied without clearPending, which would release the person just as the talk begins;
    // interact settles whether they stay engaged.
    const Interactive target = *std::exchange(pending, std::nullopt);
    interact(target);
  } else {
    clearPending();
  }
}

// Everything that can be opened now, objects first and then people. It is empty without a zone,
// which is what lets the callers' loops use the zone unchecked. An object is held by its index, so
// it means something only for the zone it was made from.
std::vector<Interactive> WorldMapTestScreenState::targets() const {
  std::vector<Interactive> live;
  if (!zone) return live;
  const std::string phase = timeOfDay();
  for (std::size_t i = 0; i < zone->interactables.size(); ++i) {
    const Interactable& target = zone->interactables[i];
    if (!target.isConsumed(world.flags) && target.activeAt(phase) && condOk(target.showIf))
      live.push_back(Interactive::ofInteractable(i));
  }
  for (const std::shared_ptr<Npc>& npc : npcs)
    if (condOk(npc->showIf)) live.push_back(Interactive::ofNpc(npc));
  return live;
}

std::optional<Interactive> WorldMapTestScreenState::facingInteractable() const {
  std::optional<Interactive> best;
  double bestDistance = 0.0;
  for (const Interactive& target : targets()) {
    const Point p = target.interactPos(*zone);
    const double d = distanceBetween(scene.position, p);
    if (d > target.interactR(*zone) + kFacingMargin) continue;
    // With the player facing (0, 1), a target 30 right and 10 down has cosine 10 / 31.6 = 0.32 and
    // passes; at 40 right it is 0.24 and fails. Within one pixel the direction is not asked, which
    // also avoids dividing by zero.
    if (d > kTurnDistance && dotOf((p - scene.position) * (1.0 / d), scene.facing) < kFacingCosine) continue;
    // Strictly nearer, so of two at the same distance the earlier in targets() stays.
    if (!best || d < bestDistance) {
      best = target;
      bestDistance = d;
    }
  }
  return best;
}

std::optional<Interactive> WorldMapTestScreenState::interactableAt(Point worldPoint) const {
  std::optional<Interactive> best;
  double bestDistance = 0.0;
  for (const Interactive& target : targets()) {
    // Measured from the tapped point; neither the player's distance nor facing matters here.
    const double d = distanceBetween(worldPoint, target.interactPos(*zone));
    if (d > target.interactR(*zone) + kTapMargin) continue;
    if (!best || d < bestDistance) {
      best = target;
      bestDistance = d;
    }
  }
  return best;
}

std::optional<Interactive> WorldMapTestScreenState::personAt(Point viewPoint) const {
  if (!zone) return std::nullopt;
  const GroundCam camera = computeGroundCam(viewSize, scene.position);
  std::optional<Interactive> front;
  for (const Interactive& target : targets()) {
    if (!target.isNpc() || !personFigureCovers(camera, viewSize, target.npc->position, viewPoint)) continue;
    // People are drawn far to near, the later of two on one row over the earlier.
    if (!front || target.npc->position.y >= front->npc->position.y) front = target;
  }
  return front;
}

void WorldMapTestScreenState::updateNearby() {
  std::optional<Interactive> faced = facingInteractable();
  // Runs every frame the world is not modal, so it repaints only when the faced target changes.
  if (faced == nearby) return;
  nearby = std::move(faced);
  repaint();
}

void WorldMapTestScreenState::tryInteract() {
  // Looks afresh, since `nearby` is as old as the last tick.
  if (const std::optional<Interactive> faced = facingInteractable()) interact(*faced);
}

void WorldMapTestScreenState::interact(const Interactive& target) {
  if (!zone) return;
  scene.path.clear();
  scene.goal.reset();
  const Point toTarget = target.interactPos(*zone) - scene.position;
  if (lengthOf(toTarget) > kTurnDistance) scene.facing = unitOf(toTarget);
  // A copy of the shop's stock, or none; people have no shop here.
  const std::optional<std::vector<ShopEntry>> targetShop =
      target.isNpc() ? std::nullopt : zone->interactables.at(target.interactableIndex).shop;
  std::vector<StoryBeat> dialogue = target.dialogue(*zone);
  if (dialogue.empty() && !targetShop) {
    // A person with nothing to say walks on instead of waiting for a talk that never comes.
    if (target.isNpc()) target.npc->engaged = false;
    return;
  }
  playSpot("selection_confirm");
  if (dialogue.empty()) {
    openShop(*targetShop);
    return;
  }
  // Assigned even when empty, so a shop noted for an earlier target does not follow this dialogue.
  shopAfterDialogue = targetShop;
  if (target.isNpc()) {
    Npc& npc = *target.npc;
    npc.engaged = true;
    talkingNpc = target.npc;
    const Point toPlayer = scene.position - npc.position;
    if (lengthOf(toPlayer) > kTurnDistance) npc.facing = unitOf(toPlayer);
  }
  nearby.reset();
  openDialogue(std::move(dialogue), std::nullopt);
  repaint();
}

void WorldMapTestScreenState::clearPending() {
  if (pending && pending->isNpc()) pending->npc->engaged = false;
  pending.reset();
}

void WorldMapTestScreenState::onTapWorld(Point viewPoint) {
  if (!zone || isModal()) return;
  const Point ground = computeGroundCam(viewSize, scene.position).toWorld(viewPoint, zone->worldSize);
  // A click on a person's figure is for that person, wherever on the body it lands; any other
  // click goes by the ground point under it.
  std::optional<Interactive> target = personAt(viewPoint);
  if (!target) target = interactableAt(ground);
  // Comes before the new target is engaged: tapping the same person twice releases them and then
  // holds them again.
  clearPending();
  if (!target) {
    scene.path = findPath(zone->collision, scene.position, ground);
    scene.goal = scene.path.empty() ? std::nullopt : std::optional<Point>(ground);
    return;
  }
  pending = target;
  if (target->isNpc()) target->npc->engaged = true;
  const Point center = target->interactPos(*zone);
  const Point away = scene.position - center;
  // Points from the target to the player, so the walk ends on the near side. Standing on top of it
  // gives no direction, and straight below is taken.
  const Point u = lengthOf(away) >= 1.0 ? unitOf(away) : Point{0.0, 1.0};
  // For a person at (100, 100) and a player at (300, 100) this is (164, 100): reach 40 plus margin
  // 24.
  const Point approach = center + u * (target->interactR(*zone) + kApproachMargin);
  scene.path = findPath(zone->collision, scene.position, approach);
  scene.goal = scene.path.empty() ? std::nullopt : std::optional<Point>(approach);
  // No path but already close enough: opened at once, since no later tick would report an arrival.
  if (scene.path.empty() && distanceBetween(scene.position, center) <= target->interactR(*zone) + kFacingMargin) {
    pending.reset();
    interact(*target);
  }
}

bool WorldMapTestScreenState::isOverlayOpen() const {
  return inventoryOpen || cardsOpen || alchemyOpen || menuOpen || settingsOpen || confidantsOpen ||
         preview != nullptr || duelResult != nullptr || shop.has_value();
}

// Returns whether the key was used. Overlays are asked first, then a dialogue, and only then the
// world's own keys.
bool WorldMapTestScreenState::handleKey(const WorldKeyEvent& event) {
  if (!_shown) return false;
  if (isOverlayOpen()) {
    // Releases are not recorded while an overlay is open, so a key left in the set would walk the
    // player on after it closes.
    heldKeys.clear();
    if (event.phase != KeyPhase::down || event.key != WorldKey::escape) return false;
    // Escape closes the inventory and the menu, even over another overlay, which stays open.
    inventoryOpen = false;
    menuOpen = false;
    repaint();
    return true;
  }
  if (!beats.empty()) {
    // The dialogue's own views take the keys; a walk held into it stops.
    heldKeys.clear();
    return false;
  }
  if (event.phase == KeyPhase::up) {
    if (!isMoveKey(event.key)) return false;
    heldKeys.erase(event.key);
    return true;
  }
  // A repeat of a move key is used up without effect, as the key is already held; other repeats
  // are passed on, so holding a key does not fire its action again.
  if (event.phase == KeyPhase::repeat) return isMoveKey(event.key);
  switch (event.key) {
    case WorldKey::space:
      tryInteract();
      return true;
    case WorldKey::i:
      inventoryOpen = true;
      repaint();
      return true;
    case WorldKey::m:
    case WorldKey::escape:
      menuOpen = true;
      repaint();
      return true;
    case WorldKey::bracketRight:
      _tasks.spawn(cycleZone(+1), "zone cycle");
      return true;
    case WorldKey::bracketLeft:
      _tasks.spawn(cycleZone(-1), "zone cycle");
      return true;
    default:
      if (!isMoveKey(event.key)) return false;
      heldKeys.insert(event.key);
      return true;
  }
}

}  // namespace zv::world
