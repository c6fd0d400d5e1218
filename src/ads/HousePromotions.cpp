/*
 * Builds the fixed list of the game's own promotions, as a new vector on each call. Entries are
 * filled by position: title, text, image path, colour and a short key. For the ball entries that
 * key equals the last part of the image path, so change both together.
 */
#include "ads/HousePromotions.h"

using engine::Color;

std::vector<services::HousePromotion> HousePromotions() {
    return {
        {"VS MODE", "Race a rival ball up the tower. First past the top wins the chest!", "ui/chest",
         Color::rgb255(255, 82, 82), "vs"},
        {"GOLD BALL", "Shine on every bounce. Find it in the store.", "StoreImages/goldBall",
         Color::rgb255(255, 176, 32), "goldBall"},
        {"ENDLESS", "A tower that never ends. How high can you climb?", "ui/coin", Color::rgb255(88, 150, 255),
         "endless"},
        {"TENNIS BALL", "Serve your way to the top. Waiting in the store.", "StoreImages/tennisBall",
         Color::rgb255(120, 176, 40), "tennisBall"},
        {"BEACH BALL", "Bring the summer to the tower.", "StoreImages/beachBall", Color::rgb255(30, 140, 255),
         "beachBall"},
        {"BASKETBALL", "Slam dunk every stair. Unlock it as you climb the levels.", "StoreImages/basketballBall",
         Color::rgb255(240, 120, 30), "basketballBall"},
    };
}
