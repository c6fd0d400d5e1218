#include "platform/core/Transform.h"

#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/core/GameObject.h"

namespace engine {

float wrapDegrees(float degrees) {
    float w = std::fmod(degrees, 360.0f);
    if (w < 0.0f) w += 360.0f;
    if (w >= 360.0f) w = 0.0f;  // fmod of a value just below 0 can round up to 360
    return w;
}

glm::quat Transform::fromEuler(const glm::vec3& d) {
    const glm::vec3 r = glm::radians(d);
    return glm::angleAxis(r.y, glm::vec3(0, 1, 0)) * glm::angleAxis(r.x, glm::vec3(1, 0, 0)) *
           glm::angleAxis(r.z, glm::vec3(0, 0, 1));
}

glm::vec3 Transform::toEuler(const glm::quat& q) {
    // m = Ry * Rx * Rz; glm matrices are indexed [column][row].
    const glm::mat3 m = glm::mat3_cast(glm::normalize(q));
    const float sx = glm::clamp(-m[2][1], -1.0f, 1.0f);
    float x = std::asin(sx);
    float y;
    float z;
    if (std::abs(sx) < 0.9999999f) {
        y = std::atan2(m[2][0], m[2][2]);
        z = std::atan2(m[0][1], m[1][1]);
    } else {
        // Looking straight up or down: the y and z turns are one; keep it all in y.
        y = std::atan2(-m[0][2], m[0][0]);
        z = 0.0f;
    }
    return {wrapDegrees(glm::degrees(x)), wrapDegrees(glm::degrees(y)), wrapDegrees(glm::degrees(z))};
}

namespace {
// Shared by every transform, so a stamp is never handed out twice.
std::uint64_t lastStamp = 0;
std::uint64_t watchedChanges[Transform::kHeightWatchChannels] = {};
}  // namespace

std::uint64_t Transform::watchedHeightChanges(int channel) { return watchedChanges[channel]; }

float Transform::yawOf(const glm::quat& q) {
    // As toEuler works it out, step for step, so the two always agree.
    const glm::mat3 m = glm::mat3_cast(glm::normalize(q));
    const float sx = glm::clamp(-m[2][1], -1.0f, 1.0f);
    const float y = std::abs(sx) < 0.9999999f ? std::atan2(m[2][0], m[2][2]) : std::atan2(-m[0][2], m[0][0]);
    return wrapDegrees(glm::degrees(y));
}

Transform* Transform::parent() const {
    GameObject* p = owner_.parent();
    return p ? &p->transform : nullptr;
}

void Transform::setLocalPosition(const glm::vec3& position) {
    if (position == localPosition_) return;
    const bool height = position.y != localPosition_.y;
    localPosition_ = position;
    changed(height);
}

void Transform::setLocalRotation(const glm::quat& rotation) {
    if (rotation == localRotation_) return;
    // Under a parent that stands upright (or none), world heights depend on the height row of
    // the local matrix alone, and a turn about the vertical leaves that row as it is.
    bool height = true;
    const Transform* p = parent();
    const glm::mat4* above = p ? &p->localToWorld() : nullptr;
    if (!above || ((*above)[0][1] == 0.0f && (*above)[2][1] == 0.0f)) {
        const glm::mat3 before = glm::mat3_cast(localRotation_);
        const glm::mat3 after = glm::mat3_cast(rotation);
        height = before[0][1] != after[0][1] || before[1][1] != after[1][1] || before[2][1] != after[2][1];
    }
    localRotation_ = rotation;
    changed(height);
}

void Transform::setLocalScale(const glm::vec3& scale) {
    if (scale == localScale_) return;
    localScale_ = scale;
    changed(true);
}

void Transform::changed(bool height) {
    if (dirty_ && (heightChanged_ || !height)) return;
    dirty_ = true;
    if (height && !heightChanged_ && heightWatched_)
        for (int channel = 0; channel < kHeightWatchChannels; ++channel)
            if (heightWatched_ & (1u << channel)) ++watchedChanges[channel];
    heightChanged_ = heightChanged_ || height;
    // A child that is out of date already has everything below it out of date too; only a new
    // change of height must reach it.
    if (height)
        for (GameObject* child : owner_.children()) child->transform.changed(true);
    else
        for (Transform* child : refreshed_) child->changed(false);
    for (Transform* child : refreshed_) child->listed_ = false;
    refreshed_.clear();
}

void Transform::unlist() {
    if (!listed_) return;
    listed_ = false;
    if (Transform* p = parent()) std::erase(p->refreshed_, this);
}

void Transform::forgetChildren(const std::unordered_set<const GameObject*>& gone) {
    std::erase_if(refreshed_, [&gone](const Transform* child) { return gone.contains(&child->owner_); });
}

namespace {

// Both matrices are affine (bottom row 0 0 0 1). The terms that are zero are left out; the rest
// are summed in the same order as in the full product, so the result is the same.
glm::mat4 affineProduct(const glm::mat4& a, const glm::mat4& b) {
    glm::mat4 r;
    for (int c = 0; c < 3; ++c) r[c] = a[0] * b[c][0] + a[1] * b[c][1] + a[2] * b[c][2];
    r[3] = a[0] * b[3][0] + a[1] * b[3][1] + a[2] * b[3][2] + a[3];
    return r;
}

}  // namespace

void Transform::refresh() const {
    const Transform* p = parent();
    world_ = p ? affineProduct(p->localToWorld(), localMatrix()) : localMatrix();
    if (p && !listed_) {
        p->refreshed_.push_back(const_cast<Transform*>(this));
        listed_ = true;
    }
    stamp_ = ++lastStamp;
    if (heightChanged_) heightStamp_ = stamp_;
    dirty_ = false;
    heightChanged_ = false;
}

glm::mat4 Transform::localMatrix() const {
    const glm::mat3 r = glm::mat3_cast(localRotation_);
    return glm::mat4(glm::vec4(r[0] * localScale_.x, 0.0f), glm::vec4(r[1] * localScale_.y, 0.0f),
                     glm::vec4(r[2] * localScale_.z, 0.0f), glm::vec4(localPosition_, 1.0f));
}

glm::vec3 Transform::position() const {
    const Transform* p = parent();
    if (!p) return localPosition_;
    return glm::vec3(p->localToWorld() * glm::vec4(localPosition_, 1.0f));
}

void Transform::setPosition(const glm::vec3& world) {
    const Transform* p = parent();
    setLocalPosition(p ? glm::vec3(glm::inverse(p->localToWorld()) * glm::vec4(world, 1.0f)) : world);
}

glm::quat Transform::rotation() const {
    const Transform* p = parent();
    return p ? p->rotation() * localRotation_ : localRotation_;
}

void Transform::setRotation(const glm::quat& world) {
    const Transform* p = parent();
    setLocalRotation(glm::normalize(p ? glm::inverse(p->rotation()) * world : world));
}

glm::vec3 Transform::eulerAngles() const { return toEuler(rotation()); }
void Transform::setEulerAngles(const glm::vec3& degrees) { setRotation(fromEuler(degrees)); }
glm::vec3 Transform::localEulerAngles() const { return toEuler(localRotation_); }
void Transform::setLocalEulerAngles(const glm::vec3& degrees) { setLocalRotation(fromEuler(degrees)); }

void Transform::rotate(const glm::vec3& degrees, Space space) {
    const glm::quat turn = fromEuler(degrees);
    if (space == Space::Self)
        setLocalRotation(glm::normalize(localRotation_ * turn));
    else
        setRotation(turn * rotation());
}

void Transform::translate(const glm::vec3& worldDelta) { setPosition(position() + worldDelta); }

void Transform::lookAt(const glm::vec3& target, const glm::vec3& worldUp) {
    const glm::vec3 dir = target - position();
    if (glm::dot(dir, dir) < 1e-12f) return;
    const glm::vec3 f = glm::normalize(dir);
    glm::vec3 r = glm::cross(worldUp, f);
    if (glm::dot(r, r) < 1e-12f) r = glm::vec3(1, 0, 0);  // looking along the up axis
    r = glm::normalize(r);
    const glm::vec3 u = glm::cross(f, r);
    setRotation(glm::quat_cast(glm::mat3(r, u, f)));
}

glm::vec3 Transform::forward() const { return rotation() * glm::vec3(0, 0, 1); }
glm::vec3 Transform::up() const { return rotation() * glm::vec3(0, 1, 0); }
glm::vec3 Transform::right() const { return rotation() * glm::vec3(1, 0, 0); }

glm::vec3 Transform::lossyScale() const {
    const glm::mat4& m = localToWorld();
    return {glm::length(glm::vec3(m[0])), glm::length(glm::vec3(m[1])), glm::length(glm::vec3(m[2]))};
}

}  // namespace engine
