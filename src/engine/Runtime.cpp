#include "engine/Runtime.h"

#include "engine/Log.h"

#include <algorithm>
#include <stdexcept>

namespace CoinShell::Engine {

namespace {
Runtime* current = nullptr;

template <typename T>
std::vector<WeakRef<T>> Refs(const std::vector<std::unique_ptr<T>>& owned) {
    std::vector<WeakRef<T>> out;
    out.reserve(owned.size());
    for (auto& p : owned) {
        out.emplace_back(p.get());
    }
    return out;
}
}  // namespace

Runtime::Runtime(Platform::Services& platform, std::uint32_t randomSeed)
    : platform_(platform),
      random_(std::make_unique<Mt19937Random>(randomSeed)),
      previous_(current),
      postTarget_(std::make_shared<PostTarget>()) {
    postTarget_->runtime_ = this;
    current = this;
}

Runtime::~Runtime() {
    {
        // From here on a late post from another thread is dropped instead of reaching this runtime.
        std::lock_guard lock(postTarget_->mutex_);
        postTarget_->runtime_ = nullptr;
    }
    scheduler_.StopAll();
    // Destroy callbacks run at shutdown too, so single-instance registrations are released.
    while (!roots_.empty()) {
        DestroyObjectNow(*roots_.back());
    }
    // Routines that destroy callbacks started must not outlive the components they run on.
    scheduler_.StopAll();
    graveyard_.clear();
    componentGraveyard_.clear();
    if (current == this) {
        current = previous_;
    }
}

Runtime* Runtime::Current() {
    return current;
}

Runtime& Runtime::Require() {
    if (!current) {
        throw std::logic_error("no engine is running");
    }
    return *current;
}

SceneObject& Runtime::CreateObject(std::string name, SceneObject* parent) {
    std::unique_ptr<SceneObject> object(new SceneObject(*this, std::move(name)));
    SceneObject& ref = *object;
    if (parent) {
        object->parent_ = parent;
        parent->children_.push_back(std::move(object));
    } else {
        roots_.push_back(std::move(object));
    }
    return ref;
}

void Runtime::Register(Component& component) {
    registry_.push_back(&component);
    if (component.object_->IsActiveInHierarchy()) {
        AwakeComponent(component);
    }
}

template <typename Call>
void Runtime::Guarded(Call&& call) {
    try {
        call();
    } catch (...) {
        // A failing callback must not stop the frame; the engine logs it, as it does for routines.
        Log::Exception(std::current_exception());
    }
}

void Runtime::AwakeComponent(Component& component) {
    if (component.awoken_) {
        return;
    }
    component.awoken_ = true;
    toStart_.emplace_back(&component);
    Guarded([&] { component.Awake(); });
    if (component.IsAlive() && component.enabled_ && component.object_->IsActiveInHierarchy()) {
        EnableComponent(component);
    }
}

void Runtime::EnableComponent(Component& component) {
    if (component.enabledCalled_ || !component.IsAlive()) {
        return;
    }
    component.enabledCalled_ = true;
    Guarded([&] { component.OnEnable(); });
}

void Runtime::DisableComponent(Component& component) {
    if (!component.enabledCalled_) {
        return;
    }
    component.enabledCalled_ = false;
    Guarded([&] { component.OnDisable(); });
}

void Runtime::OnActivated(SceneObject& object) {
    if (!object.IsActiveInHierarchy()) {
        return;
    }
    // Indexes rather than iterators: an Awake or OnEnable may add components or children, and
    // one that deactivates the object again ends the walk.
    for (size_t i = 0; i < object.components_.size() && object.IsActiveInHierarchy(); ++i) {
        auto& c = *object.components_[i];
        if (!c.IsAlive()) {
            continue;
        }
        if (!c.awoken_) {
            AwakeComponent(c);
        } else if (c.enabled_) {
            EnableComponent(c);
        }
    }
    for (size_t i = 0; i < object.children_.size() && object.IsActiveInHierarchy(); ++i) {
        if (object.children_[i]->activeSelf_) {
            OnActivated(*object.children_[i]);
        }
    }
}

void Runtime::OnDeactivated(SceneObject& object) {
    // Snapshots, as in RunDestroyCallbacks: an OnDisable may destroy parts of the tree at once.
    for (auto& ref : Refs(object.components_)) {
        if (auto* c = ref.Get()) {
            scheduler_.StopOwner(c);
            DisableComponent(*c);
        }
    }
    for (auto& ref : Refs(object.children_)) {
        if (auto* child = ref.Get()) {
            OnDeactivated(*child);
        }
    }
}

void Runtime::Destroy(SceneObject& object) {
    if (!object.IsAlive() || object.destroyQueued_) {
        return;
    }
    object.destroyQueued_ = true;
    destroyObjects_.emplace_back(&object);
}

void Runtime::Destroy(Component& component) {
    if (!component.IsAlive() || component.destroyQueued_) {
        return;
    }
    component.destroyQueued_ = true;
    destroyComponents_.emplace_back(&component);
}

void Runtime::DestroyImmediate(SceneObject& object) {
    if (object.IsAlive()) {
        DestroyObjectNow(object);
    }
}

void Runtime::DestroyImmediate(Component& component) {
    if (component.IsAlive()) {
        DestroyComponentNow(component);
    }
}

void Runtime::RunDestroyCallbacks(SceneObject& object) {
    // Snapshots: a destroy callback may destroy or add components and children of this object.
    for (auto& ref : Refs(object.components_)) {
        if (auto* c = ref.Get()) {
            EndComponent(*c);
        }
    }
    for (auto& ref : Refs(object.children_)) {
        if (auto* child = ref.Get()) {
            RunDestroyCallbacks(*child);
        }
    }
    object.MarkDestroyed();
}

void Runtime::EndComponent(Component& component) {
    scheduler_.StopOwner(&component);
    if (component.awoken_) {
        DisableComponent(component);
        Guarded([&] { component.OnDestroy(); });
    }
    if (auto it = std::find(registry_.begin(), registry_.end(), &component); it != registry_.end()) {
        *it = nullptr;
        registryHasHoles_ = true;
    }
    component.MarkDestroyed();
    // A routine started by a destroy callback ends with its component too.
    scheduler_.StopOwner(&component);
}

std::unique_ptr<SceneObject> Runtime::Detach(SceneObject& object) {
    auto& siblings = object.parent_ ? object.parent_->children_ : roots_;
    auto it = std::find_if(siblings.begin(), siblings.end(), [&](auto& p) { return p.get() == &object; });
    if (it == siblings.end()) {
        return nullptr;
    }
    auto owned = std::move(*it);
    siblings.erase(it);
    return owned;
}

void Runtime::DestroyObjectNow(SceneObject& object) {
    // Out of the tree first, so callbacks that walk the scene no longer see it.
    auto owned = Detach(object);
    RunDestroyCallbacks(object);
    // Freed at the end of the frame: the caller may be running inside one of its components.
    if (owned) {
        graveyard_.push_back(std::move(owned));
    }
}

void Runtime::DestroyComponentNow(Component& component) {
    EndComponent(component);
    auto& list = component.object_->components_;
    auto it = std::find_if(list.begin(), list.end(), [&](auto& p) { return p.get() == &component; });
    if (it != list.end()) {
        componentGraveyard_.push_back(std::move(*it));
        list.erase(it);
    }
}

void Runtime::ForEachActiveComponent(const std::function<bool(Component&)>& visit) const {
    std::function<bool(const SceneObject&)> walk = [&](const SceneObject& object) {
        if (!object.IsAlive() || !object.activeSelf_) {
            return true;
        }
        for (const auto& c : object.components_) {
            if (c->IsAlive() && !visit(*c)) {
                return false;
            }
        }
        for (const auto& child : object.children_) {
            if (!walk(*child)) {
                return false;
            }
        }
        return true;
    };
    for (const auto& root : roots_) {
        if (!walk(*root)) {
            return;
        }
    }
}

// Negative and NaN scales stop the clock; a NaN game time would never let a scaled wait end.
void Runtime::SetTimeScale(float scale) {
    timeScale_ = scale > 0 ? scale : 0;
}

void Runtime::StepFrame(double realDeltaSeconds) {
    frameRequested_ = false;
    ++frameCount_;
    unscaledDeltaTime_ = realDeltaSeconds;
    realTime_ += realDeltaSeconds;
    deltaTime_ = realDeltaSeconds * timeScale_;
    time_ += deltaTime_;

    // 1. Hand-over queue.
    std::deque<std::function<void()>> posted;
    {
        std::lock_guard lock(postMutex_);
        posted.swap(posted_);
    }
    for (auto& work : posted) {
        Guarded(work);
    }
    bool changed = !posted.empty();

    // 2. Start.
    auto starting = std::exchange(toStart_, {});
    for (auto& ref : starting) {
        auto* c = ref.Get();
        if (!c) {
            continue;
        }
        if (!c->IsActiveAndEnabled()) {
            toStart_.emplace_back(c);  // starts on the first frame it is active and enabled
            continue;
        }
        c->started_ = true;
        changed = true;
        Guarded([&] { c->Start(); });
    }

    // 3. Update, over the components that existed when the phase began. A registered component is
    // alive (destruction clears its entry) and a started one is awake, so the test stays short.
    size_t count = registry_.size();
    for (size_t i = 0; i < count; ++i) {
        Component* c = registry_[i];
        if (c && c->started_ && c->enabled_ && c->object_->IsActiveInHierarchy()) {
            Guarded([&] { c->Update(); });
        }
    }

    // 4. Routines.
    changed = scheduler_.RunDue({frameCount_, time_, realTime_}) || changed;

    // 5. Ordinary destroys.
    changed = changed || !destroyObjects_.empty() || !destroyComponents_.empty();
    frameChangedState_ = changed;
    auto objects = std::exchange(destroyObjects_, {});
    for (auto& ref : objects) {
        if (auto* object = ref.Get()) {
            DestroyObjectNow(*object);
        }
    }
    auto components = std::exchange(destroyComponents_, {});
    for (auto& ref : components) {
        if (auto* component = ref.Get()) {
            DestroyComponentNow(*component);
        }
    }
    if (std::exchange(registryHasHoles_, false)) {
        std::erase(registry_, nullptr);
    }
    graveyard_.clear();
    componentGraveyard_.clear();
}

std::optional<double> Runtime::NextFrameDue() {
    const bool now = frameRequested_ || frameChangedState_ || PendingPostCount() != 0 ||
                     !destroyObjects_.empty() || !destroyComponents_.empty() ||
                     std::any_of(toStart_.begin(), toStart_.end(),
                                 [](const WeakRef<Component>& c) { return c && c->IsActiveAndEnabled(); }) ||
                     std::any_of(registry_.begin(), registry_.end(),
                                 [](const Component* c) { return c && c->NeedsEveryFrame(); });
    if (now) {
        return 0.0;
    }
    const auto due = scheduler_.NextDue({frameCount_, time_, realTime_});
    if (due.now) {
        return 0.0;
    }
    std::optional<double> after;
    if (due.real) {
        after = *due.real - realTime_;
    }
    if (due.scaled && timeScale_ > 0) {
        const double real = (*due.scaled - time_) / timeScale_;
        after = after ? std::min(*after, real) : real;
    }
    return after;
}

std::vector<WeakRef<Component>> Runtime::ActiveComponents() const {
    std::vector<WeakRef<Component>> out;
    ForEachActiveComponent([&out](Component& c) {
        if (c.awoken_ && c.enabled_) {
            out.emplace_back(&c);
        }
        return true;
    });
    return out;
}

// The receivers are collected first, so a handler may change the scene; one destroyed or
// deactivated by an earlier handler is skipped.
void Runtime::SendApplicationFocus(bool focus) {
    RequestFrame();
    for (auto& ref : ActiveComponents()) {
        if (auto* c = ref.Get(); c && c->IsActiveAndEnabled()) {
            Guarded([&] { c->OnApplicationFocus(focus); });
        }
    }
}

void Runtime::SendApplicationPause(bool pause) {
    RequestFrame();
    for (auto& ref : ActiveComponents()) {
        if (auto* c = ref.Get(); c && c->IsActiveAndEnabled()) {
            Guarded([&] { c->OnApplicationPause(pause); });
        }
    }
}

void Runtime::SendDeepLink(const std::string& url) {
    RequestFrame();
    deepLinkActivated_.Invoke(url);
}

void Runtime::Post(std::function<void()> work) {
    {
        std::lock_guard lock(postMutex_);
        posted_.push_back(std::move(work));
    }
    if (wake_) {
        wake_();
    }
}

bool Runtime::PostTarget::Post(std::function<void()> work) {
    std::lock_guard lock(mutex_);
    if (!runtime_) {
        return false;
    }
    runtime_->Post(std::move(work));
    return true;
}

size_t Runtime::PendingPostCount() const {
    std::lock_guard lock(postMutex_);
    return posted_.size();
}

RoutineHandle Runtime::StartRoutine(Component& owner, Routine routine) {
    if (!owner.IsAlive() || !owner.object_->IsActiveInHierarchy()) {
        // An inactive or destroyed component runs no routines.
        Log::Error("Coroutine couldn't be started because the game object '" + owner.object_->GetName() +
                   "' is inactive!");
        return {};
    }
    return scheduler_.Start(&owner, std::move(routine), {frameCount_, time_, realTime_});
}

void Runtime::StopRoutine(RoutineHandle handle) {
    scheduler_.Stop(handle);
}

void Runtime::StopRoutinesOf(const Component& owner) {
    scheduler_.StopOwner(&owner);
}

}  // namespace CoinShell::Engine
