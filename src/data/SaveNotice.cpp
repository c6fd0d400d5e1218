/*
 * Polls the save queue's problems at start and on each update, and shows or hides the label to
 * match, so the notice goes away by itself once the problems clear.
 */
#include "data/SaveNotice.h"

#include "platform/core/Ui.h"
#include "platform/files/SaveQueue.h"
#include "platform/services/Locator.h"

std::string SaveNotice::Message() {
    const std::vector<services::SaveProblem> problems = services::Locator::saves().problems();
    if (problems.empty()) return {};
    std::string message = "Progress is not being saved: " + problems.front().error;
    // The first problem is spelled out, so three problems end in "(and 2 more)".
    if (problems.size() > 1) message += " (and " + std::to_string(problems.size() - 1) + " more)";
    return message;
}

void SaveNotice::onStart() { show(); }

void SaveNotice::update(float) { show(); }

void SaveNotice::show() {
    const std::string message = Message();
    if (message != shown_ && text != nullptr) text->text = message;
    shown_ = message;
    if (text != nullptr) text->enabled = !message.empty();
}
