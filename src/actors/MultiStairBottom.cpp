#include "actors/MultiStairBottom.h"

#include "data/LocalDBManager.h"
#include "platform/core/Engine.h"
#include "platform/core/MeshRenderer.h"
#include "platform/core/Ui.h"

void MultiStairBottom::Collide() {
    // The ball bounces under the menu too; those bounces come before the run and use up none
    // of the floor's catches.
    if (LocalDBManager::paused) return;
    const int n = c;
    c = c + 1;
    auto* mesh = gameObject().getComponent<engine::MeshRenderer>();
    if (n == 0 && mesh) {
        mesh->material.color = engine::Color::rgb255(255, 147, 7);
    } else if (n == 1 && mesh) {
        mesh->material.color = engine::Color::rgb255(255, 76, 7);
    } else if (n == 2) {
        if (secureBar)
            if (auto* image = secureBar->getComponent<engine::Image>()) image->color = engine::Color::grey();
        engine().destroy(gameObject());
    }
}
