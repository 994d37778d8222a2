/*
 * Holds the transitions of the job and read states as one table and applies them. MoveWebJob finds
 * the event's row, checks the caller's current state against the row's list and writes the new
 * state only on a match. The state itself lives with the caller, and no lock is taken here.
 */
#include "link/engine/WebJobState.h"

#include <initializer_list>

namespace lokmar {

namespace {

using S = WebJobState;
using E = WebJobEvent;

struct Move {
    E event;
    std::initializer_list<S> from; // empty: from any state
    S to;
};

// Every move of the job and read words.
const Move kMoves[] = {
    {E::Accept, {S::Idle}, S::Accepted},
    {E::Start, {S::Accepted}, S::Queued},
    {E::OwnLastReadAnswered, {S::Queued}, S::ReadBack},
    {E::StoreStarted, {S::ReadBack}, S::StoringConnected},
    {E::HandleRowStarted, {S::StoringConnected}, S::StoringHandle},
    {E::Stored, {S::ReadBack, S::StoringConnected, S::StoringHandle}, S::Finished},
    {E::Fail,
     {S::Accepted, S::Queued, S::ReadBack, S::StoringConnected, S::StoringHandle},
     S::Finished},
    {E::Answered, {S::Finished}, S::Idle},
    {E::Reset, {}, S::Idle},
    {E::ReadAsked, {S::Idle, S::Accepted, S::Finished}, S::Accepted},
    {E::ValueArrived, {S::Accepted}, S::Finished},
    {E::FinishAtOnce, {}, S::Finished},
};

} // namespace

bool MoveWebJob(WebJobState& state, WebJobEvent event) {
    for (const Move& move : kMoves) {
        if (move.event != event) {
            continue;
        }
        bool applies = move.from.size() == 0;
        for (S from : move.from) {
            applies = applies || from == state;
        }
        if (applies) {
            state = move.to;
        }
        // The first row of the event decides, so an event needs a single row; a second one would
        // not be reached.
        return applies;
    }
    return false;
}

} // namespace lokmar
