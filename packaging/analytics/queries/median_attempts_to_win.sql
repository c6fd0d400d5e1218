-- How many tries a level takes: for each install that won a level, its losses at that level up
-- to its first win plus the win itself; then the median over those installs, and the mean.
SELECT
    level,
    count() AS installs_won,
    median(toFloat64(attempts)) AS median_attempts,  -- a float: between the middle two of an even count
    round(avg(attempts), 2) AS mean_attempts
FROM
(
    SELECT
        install_id,
        level,
        minIf(at, won) AS first_win,
        arrayCount(t -> t <= first_win, groupArray(at)) AS attempts
    FROM
    (
        SELECT
            install_id,
            toUInt32OrZero(visitParamExtractString(params, 'level_id')) AS level,
            toUInt64(event_time) * 1000 + event_ms AS at,
            event = 'Level_Completed' AS won
        FROM ringhop.events
        WHERE event IN ('Level_Completed', 'Level_Failed')
    )
    GROUP BY install_id, level
    HAVING countIf(won) > 0
)
GROUP BY level
ORDER BY level
