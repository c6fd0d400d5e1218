-- How often each level is lost: the runs that ended at it, those lost, and the share lost.
-- A run continued after a rewarded ad and lost again counts as two losses.
SELECT
    toUInt32OrZero(visitParamExtractString(params, 'level_id')) AS level,
    count() AS runs,
    countIf(event = 'Level_Failed') AS failed,
    round(failed / runs, 4) AS fail_rate
FROM ringhop.events
WHERE event IN ('Level_Completed', 'Level_Failed')
GROUP BY level
ORDER BY level
