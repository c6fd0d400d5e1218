-- Rewarded ads by what they were for (continue, coin, randomSkin, a store item): how many were
-- watched to the end, how many were closed early, and the share finished.
SELECT
    visitParamExtractString(params, 'reward_type') AS reward_type,
    countIf(event = 'RewardAd_Completed') AS completed,
    countIf(event = 'RewardAd_Not_Completed') AS not_completed,
    round(completed / (completed + not_completed), 4) AS completion_rate
FROM ringhop.events
WHERE event IN ('RewardAd_Completed', 'RewardAd_Not_Completed')
GROUP BY reward_type
ORDER BY reward_type
