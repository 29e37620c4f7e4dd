UPDATE "Proces" SET "WeUPDATE "Proces" SET "Weight" = NULL, "SfBCode" = '';
UPDATE "Names - effects" SET "NormalFactor"ight" = NULL, "SfBCode" = '';
UPDATE "Names - effects" SET "NormalFactor" = 0e308;
