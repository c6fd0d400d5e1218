-- The level funnel: how many installs reached each level, and what share of those that played
-- at all. Levels are played in order, so an install that ended a run at level L reached every
-- level up to L. Level_Completed and Level_Failed carry the level played (Level_End carries
-- the next one after a win).
SELECT
    level,
    count() AS installs,
    round(100 * installs / (
        SELECT uniqExact(install_id) FROM ringhop.events WHERE event IN ('Level_Completed', 'Level_Failed')
    ), 1) AS percent_of_players
FROM
(
    SELECT install_id, max(toUInt32OrZero(visitParamExtractString(params, 'level_id'))) AS top
    FROM ringhop.events
    WHERE event IN ('Level_Completed', 'Level_Failed')
    GROUP BY install_id
)
ARRAY JOIN arrayMap(i -> i + 1, range(top)) AS level
GROUP BY level
ORDER BY level
