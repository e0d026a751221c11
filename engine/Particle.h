#pragma once

// One particle system as the scene sees it: the emitters of one file, moved,
// turned and drawn together. What the entities call; the emitters, the
// runtime calls and the drawing come with the particle code.
class ENG_Particle {
public:
    void SetPosition(float x, float y)
    {
        positionX = x;
        positionY = y;
        hasPosition = true;
    }
    // The first emitter's position; outputs untouched when there is none.
    void GetPosition(float& x, float& y) const
    {
        if (hasPosition) {
            x = positionX;
            y = positionY;
        }
    }
    void SetDirection(float angle) { direction = angle; }
    // Draws the emitters inside the current model-view matrix.
    void Render() {}

    float positionX = 0.0f;
    float positionY = 0.0f;
    float direction = 0.0f;
    bool hasPosition = false;
};
